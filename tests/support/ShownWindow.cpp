/*
 * Asks xwininfo about one window and picks the numbers of its client area and its offset inside
 * the frame out of the text.
 */
#include "support/ShownWindow.h"

#include "support/TestEnv.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

ShownWindow shownOnDisplay(quintptr window)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    const QString info = QString::fromUtf8(
        TestEnv::runProcess(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}, {},
                            {}, env)
            .out);
    const auto field = [&](const char* name) {
        // The sign is optional because a window can start left of or above the screen. A label
        // that isn't found gives 0.
        const QRegularExpression line(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        return line.match(info).captured(1).toInt();
    };
    return {QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")),
            QPoint(field("Relative upper-left X"), field("Relative upper-left Y"))};
}
