/*
 * Formats numbers and dates through Qt's default locale, looked up anew on each call.
 */
#include "platform/system/Locale.h"

#include <QDateTime>
#include <QLocale>

namespace quorvane::platform::Locale {

std::string DecimalSeparator() {
    return QLocale().decimalPoint().toStdString();
}

std::string Grouped(long long value) {
    return QLocale().toString(value).toStdString();
}

std::string MonthAndDay(std::chrono::system_clock::time_point time) {
    const QDate local = QDateTime::fromSecsSinceEpoch(std::chrono::system_clock::to_time_t(time)).date();
    // The pattern fixes month before day; only the month's name follows the locale.
    return QLocale().toString(local, QStringLiteral("MMM d")).toStdString();
}

} // namespace quorvane::platform::Locale
