#pragma once
// The names that pcsc-tools' list of known cards (smartcard_list.txt) gives
// an answer-to-reset. The list is read once, at the first look-up; without
// it there are no names.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace kvo::atrnames {
class CardList;
}

namespace pelmora {

class CardNames {
public:
    // Where pcsc-tools installs its list.
    static inline const QString kSystemList = QStringLiteral("/usr/share/pcsc/smartcard_list.txt");

    explicit CardNames(QString listPath = kSystemList);
    ~CardNames();

    // Another list; read at the next look-up.
    void UseList(const QString &listPath);
    // Every name the list gives `atr`, in the list's order.
    QStringList Lookup(const QByteArray &atr);

private:
    QString path_;
    bool loaded_ = false;
    std::unique_ptr<kvo::atrnames::CardList> list_;
};

} // namespace pelmora
