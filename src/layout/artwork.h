#pragma once
// The program's own pictures, drawn at run time: the window icon and the
// fixed banner at the top right of the main window.

#include <QIcon>
#include <QPixmap>

namespace pelmora {

QIcon ProgramIcon();
QPixmap BannerPicture();

} // namespace pelmora
