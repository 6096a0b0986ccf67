#include "support/modal.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

namespace {

// Parent of every waiting action's timer, so that a test's unused waits can be
// dropped before the next test runs (their actions refer to the test's locals).
QObject &PendingActions()
{
    static QObject holder;
    return holder;
}

} // namespace

void OnNextModal(std::function<void(QWidget *)> action, int timeoutMs)
{
    auto *timer = new QTimer(&PendingActions());
    QElapsedTimer elapsed;
    elapsed.start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, action, timeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            action(modal);
        } else if (elapsed.elapsed() > timeoutMs) {
            timer->stop();
        } else {
            return;
        }
        timer->deleteLater();
    });
    timer->start();
}

void DropPendingModalActions()
{
    for (QTimer *timer : PendingActions().findChildren<QTimer *>(Qt::FindDirectChildrenOnly)) {
        timer->stop();
        delete timer;
    }
}

struct ModalCloser::Impl {
    QTimer timer;
    int closed = 0;
};

ModalCloser::ModalCloser() : d(new Impl)
{
    d->timer.setInterval(10);
    QObject::connect(&d->timer, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        ++d->closed;
        if (auto *dlg = qobject_cast<QDialog *>(modal))
            dlg->reject();
        else
            modal->close();
    });
    d->timer.start();
}

ModalCloser::~ModalCloser()
{
    delete d;
}

int ModalCloser::closed() const
{
    return d->closed;
}
