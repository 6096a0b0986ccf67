#pragma once
// A picture control that stretches its picture to fill it. Given a source,
// it makes the stretched picture anew from it whenever it changes size and
// keeps only that: a QLabel with scaled contents would keep the source
// picture and a copy of it for the whole run. Given a plain pixmap, it is
// a QLabel with scaled contents.

#include <QImage>
#include <QLabel>

#include <functional>

namespace pelmora {

class StretchedPicture final : public QLabel {
    Q_OBJECT
public:
    explicit StretchedPicture(QWidget *parent = nullptr);

    // `source` is asked for the picture at each change of size.
    void SetSource(std::function<QImage()> source);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Stretch();

    std::function<QImage()> source_;
};

} // namespace pelmora
