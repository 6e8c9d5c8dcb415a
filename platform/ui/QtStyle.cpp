#include "platform/ui/QtStyle.h"

#include "platform/system/Device.h"

#include <QFontDatabase>

namespace quorvane::ui {

namespace {

/// The font's family, or nothing, which is the system's font, when the file is missing.
QString LoadFont(const char* file) {
    const int id = QFontDatabase::addApplicationFont(
        QString::fromStdString(platform::Device::Current().ResourcesDir / "fonts" / file));
    return QFontDatabase::applicationFontFamilies(id).value(0);
}

QFont Unhinted(const QString& family, int size) {
    QFont font(family);
    font.setPixelSize(std::max(size, 1));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

} // namespace

QFont TextFont(int size, bool bold) {
    static const QString regularFamily = LoadFont("LiberationSans-Regular.ttf");
    static const QString boldFamily = LoadFont("LiberationSans-Bold.ttf");
    QFont font = Unhinted(bold ? boldFamily : regularFamily, size);
    font.setBold(bold);
    return font;
}

QFont IconFont(int size) {
    static const QString family = LoadFont("MaterialIcons-Regular.ttf");
    return Unhinted(family, size);
}

} // namespace quorvane::ui
