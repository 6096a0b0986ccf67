#include "layout/artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace pelmora {

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // A card with a chip and a stripe.
        const QRectF card(size * 0.06, size * 0.2, size * 0.88, size * 0.6);
        p.setBrush(QColor(0, 0, 128));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(card, size * 0.08, size * 0.08);
        p.setBrush(QColor(255, 255, 0));
        p.drawRect(
            QRectF(card.left(), card.top() + card.height() * 0.15, card.width(), card.height() * 0.18));
        p.setBrush(QColor(212, 175, 55));
        p.drawRoundedRect(QRectF(card.left() + card.width() * 0.12, card.top() + card.height() * 0.48,
                                 card.width() * 0.22, card.height() * 0.32),
                          1.5, 1.5);
        icon.addPixmap(pm);
    }
    return icon;
}

QImage BannerPicture()
{
    // 8:1, like the box it is shown in.
    return QImage(QStringLiteral(":/pelmora/banner.png"));
}

} // namespace pelmora
