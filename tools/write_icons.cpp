// Writes the program icon as PNG files for the desktop's icon theme, and
// the same pictures as one Windows icon file, mivona.ico, for the Windows
// program's resources.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QtEndian>
#include <cstdio>
#include <vector>

#include "ui/program_icon.h"

namespace {

void Append16(QByteArray& out, quint16 value) {
  const quint16 le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void Append32(QByteArray& out, quint32 value) {
  const quint32 le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

// An icon file whose pictures are PNG images, as Windows Vista and later
// read them: a header, one directory entry for each picture, the pictures.
QByteArray IconFile(const std::vector<std::pair<int, QByteArray>>& pngs) {
  QByteArray out;
  Append16(out, 0);  // reserved
  Append16(out, 1);  // an icon, not a cursor
  Append16(out, static_cast<quint16>(pngs.size()));
  quint32 offset = 6 + 16 * static_cast<quint32>(pngs.size());
  for (const auto& [size, png] : pngs) {
    out.append(static_cast<char>(size >= 256 ? 0 : size));  // 0 stands for 256
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append('\0');   // no palette
    out.append('\0');   // reserved
    Append16(out, 1);   // colour planes
    Append16(out, 32);  // bits per pixel
    Append32(out, static_cast<quint32>(png.size()));
    Append32(out, offset);
    offset += static_cast<quint32>(png.size());
  }
  for (const auto& picture : pngs) out.append(picture.second);
  return out;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_icons OUTPUT_FOLDER\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  std::vector<std::pair<int, QByteArray>> pngs;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !mivona::ProgramIconPixmap(size).save(&buffer, "PNG")) return 1;
    QFile file(QString("%1/mivona-%2.png").arg(folder).arg(size));
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) return 1;
    pngs.emplace_back(size, png);
  }
  QFile ico(folder + "/mivona.ico");
  const QByteArray icon = IconFile(pngs);
  if (!ico.open(QIODevice::WriteOnly) || ico.write(icon) != icon.size()) return 1;
  return 0;
}
