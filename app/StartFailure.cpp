#include "app/StartFailure.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <optional>

namespace quorvane::StartFailure {

namespace {

/// The caller has written the message already: without a display there is nothing more to say, and nothing to blame.
void QuietWithoutDisplay(QtMsgType type, const QMessageLogContext& /*context*/, const QString& /*message*/) {
    if (type == QtFatalMsg)
        std::_Exit(EXIT_FAILURE);
}

} // namespace

void Show(const std::string& message, Kind kind) {
    int argumentsForQt = 1;
    char programName[] = "quorvane";
    char* arguments[] = {programName, nullptr};
    std::optional<QApplication> ownQt;
    if (!QApplication::instance()) {
        const QtMessageHandler before = qInstallMessageHandler(QuietWithoutDisplay);
        ownQt.emplace(argumentsForQt, arguments);
        qInstallMessageHandler(before);
    }
    QMessageBox box(kind == Kind::Notice ? QMessageBox::Information : QMessageBox::Critical, "Quorvane",
                    QString::fromStdString(message), QMessageBox::Ok);
    box.exec();
}

} // namespace quorvane::StartFailure
