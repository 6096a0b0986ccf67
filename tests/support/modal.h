#pragma once
// Modal dialogs run their own event loop; a test that opens one acts on it
// from a timer that waits for it to appear.

#include <QWidget>
#include <functional>

// Calls `action` once with the next modal widget to appear. If none appears
// within `timeoutMs`, the action is not called.
void OnNextModal(std::function<void(QWidget *)> action, int timeoutMs = 5000);

// Drops every action still waiting for its modal. Runs after each test.
void DropPendingModalActions();

// Closes every modal that appears until the returned guard is destroyed
// (rejects dialogs, closes message boxes); counts them.
class ModalCloser {
public:
    ModalCloser();
    ~ModalCloser();
    int closed() const;

private:
    struct Impl;
    Impl *d;
};
