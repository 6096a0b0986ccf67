#include "smartcard/cardnames.h"

#include <QFile>
#include <cstdint>
#include <kvo_atrnames/cardlist.h>
#include <span>

namespace pelmora {

CardNames::CardNames(QString listPath) : path_(std::move(listPath)) {}

CardNames::~CardNames() = default;

void CardNames::UseList(const QString &listPath)
{
    path_ = listPath;
    loaded_ = false;
    list_.reset();
}

QStringList CardNames::Lookup(const QByteArray &atr)
{
    if (!loaded_) {
        loaded_ = true;
        if (std::optional<kvo::atrnames::CardList> list =
                kvo::atrnames::CardList::FromFile(QFile::encodeName(path_).toStdString()))
            list_ = std::make_unique<kvo::atrnames::CardList>(std::move(*list));
    }
    QStringList names;
    if (!list_ || atr.isEmpty())
        return names;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t *>(atr.constData()),
                                         size_t(atr.size()));
    for (const kvo::atrnames::CardEntry *entry : list_->Lookup(bytes))
        for (const std::string &name : entry->names)
            names << QString::fromStdString(name);
    return names;
}

} // namespace pelmora
