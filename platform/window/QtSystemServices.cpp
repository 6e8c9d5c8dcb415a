/*
 * Serves the app's system requests through Qt's dialog, clipboard and desktop services. Picking a
 * file is the one that answers later: PickMedia opens the dialog and returns, and the callback
 * runs when the dialog finishes. The folder of the last pick is kept for the next dialog.
 */
#include "platform/window/QtSystemServices.h"

#include "platform/image/ColourSpace.h"
#include "platform/image/QtImage.h"
#include "platform/system/Device.h"
#include "platform/system/Log.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageReader>

namespace quorvane::platform {

namespace {

QString MediaFilter(bool includeVideos) {
    QByteArrayList extensions = QImageReader::supportedImageFormats();
    if (includeVideos)
        extensions << "mp4"
                   << "mov"
                   << "m4v";
    // The pattern's own "*." serves the first extension and the separator the rest: png and jpg
    // give "*.png *.jpg".
    return QString("%1 (*.%2);;All files (*)")
        .arg(includeVideos ? "Photos and videos" : "Photos", extensions.join(" *."));
}

} // namespace

void QtSystemServices::PickMedia(const std::string& title, bool includeVideos, PickCallback onPicked) {
    const std::filesystem::path folder = _pickFolder.empty() ? Device::Current().PicturesDir : _pickFolder;
    auto* dialog = new QFileDialog(&_window, QString::fromStdString(title), QString::fromStdString(folder),
                                   MediaFilter(includeVideos));
    // The dialog deletes itself once closed, so nothing here has to keep the pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    // Comes for a cancelled dialog too, and the callback then gets an empty optional. The handler
    // uses this object, which must still exist at that time.
    QObject::connect(dialog, &QDialog::finished, [this, dialog, onPicked = std::move(onPicked)](int result) {
        std::optional<std::filesystem::path> file;
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
            file = dialog->selectedFiles().constFirst().toStdString();
            _pickFolder = file->parent_path();
        }
        // Exceptions must not pass through Qt's signal delivery, so the callback runs inside the
        // guard.
        Log::Guarded([&] { onPicked(file); });
    });
    dialog->open();
}

void QtSystemServices::SetClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void QtSystemServices::SetClipboardImage(const Texture& image) {
    QGuiApplication::clipboard()->setImage(ToQImage(image));
}

Texture QtSystemServices::ClipboardImage() {
    QImage image = QGuiApplication::clipboard()->image();
    // An image from another program may carry a colour space of its own.
    ColourSpace::IntoSrgb(image);
    return FromQImage(std::move(image));
}

void QtSystemServices::OpenUrl(const std::string& url) {
    // The text is taken as already percent-encoded, so a %20 in it is not encoded again.
    if (!QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(url))))
        Log::Warning("[SystemServices] Nothing on this desktop opens " + url);
}

void QtSystemServices::MoveToBackground() {
    _window.showMinimized();
}

} // namespace quorvane::platform
