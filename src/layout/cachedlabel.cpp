#include "layout/cachedlabel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace pelmora {

CachedLabel::CachedLabel(QWidget *parent, qsizetype maxTexts) : QLabel(parent), maxTexts_(maxTexts) {}

CachedLabel::~CachedLabel() = default;

bool CachedLabel::Cacheable() const
{
    const QBrush background = palette().brush(backgroundRole());
    return textFormat() == Qt::PlainText && pixmap().isNull() && isEnabled() && autoFillBackground() &&
           background.style() == Qt::SolidPattern && background.isOpaque() && devicePixelRatio() == 1 &&
           style() == QApplication::style() && styleSheet().isEmpty() && qApp->styleSheet().isEmpty() &&
           !size().isEmpty();
}

CachedLabel::Look CachedLabel::CurrentLook() const
{
    return Look{.size = size(),
                .group = palette().currentColorGroup(),
                .palette = qint64(palette().cacheKey()),
                .font = font(),
                .alignment = alignment(),
                .margin = margin(),
                .indent = indent(),
                .frameStyle = frameStyle(),
                .lineWidth = lineWidth(),
                .midLineWidth = midLineWidth(),
                .contents = contentsMargins(),
                .wordWrap = wordWrap(),
                .direction = layoutDirection(),
                .style = style()};
}

QImage CachedLabel::PaintText(const QString &text)
{
    if (!twin_) {
        twin_ = std::make_unique<QLabel>();
        twin_->setAttribute(Qt::WA_DontShowOnScreen);
        twin_->setTextFormat(Qt::PlainText);
        twin_->setAutoFillBackground(true);
    }
    // The colours this label shows now, whatever state the twin is in.
    QPalette colours;
    const QPalette &own = palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        colours.setBrush(QPalette::All, r, own.brush(r));
    }
    twin_->setPalette(colours);
    twin_->setBackgroundRole(backgroundRole());
    twin_->setForegroundRole(foregroundRole());
    twin_->setFont(font());
    twin_->setAlignment(alignment());
    twin_->setMargin(margin());
    twin_->setIndent(indent());
    twin_->setFrameStyle(frameStyle());
    twin_->setLineWidth(lineWidth());
    twin_->setMidLineWidth(midLineWidth());
    twin_->setContentsMargins(contentsMargins());
    twin_->setWordWrap(wordWrap());
    twin_->setLayoutDirection(layoutDirection());
    twin_->resize(size());
    twin_->setText(text);
    QImage picture(size(), QImage::Format_RGB32);
    twin_->render(&picture);
    return picture;
}

void CachedLabel::paintEvent(QPaintEvent *event)
{
    const bool cacheable = Cacheable();
    PaintsEveryPixel(*this, cacheable);
    if (!cacheable) {
        QLabel::paintEvent(event);
        return;
    }
    const Look look = CurrentLook();
    if (look_ != look || texts_.size() >= maxTexts_) {
        look_ = look;
        texts_.clear();
        first_ = QImage();
    }
    auto found = texts_.constFind(text());
    if (found == texts_.constEnd()) {
        const QImage picture = PaintText(text());
        if (first_.isNull())
            first_ = picture;
        found = texts_.insert(text(), SplitColumns(picture, first_, first_));
    }
    QPainter p(this);
    DrawColumns(p, *found, first_, first_);
}

} // namespace pelmora
