#pragma once
// The program's own pictures: the window icon, drawn at run time, and the
// fixed banner at the top right of the main window, built into the program
// as a picture, so no font has to be loaded for it.

#include <QIcon>
#include <QImage>

namespace pelmora {

QIcon ProgramIcon();
QImage BannerPicture();

} // namespace pelmora
