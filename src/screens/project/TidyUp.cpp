/*
 * Builds the question asked before tool-made files are hidden, and does the hiding. The counts are
 * sums over the groups and go into both the question's text and its hide button. createAlert() and
 * isConfirmed() work as a pair through the button's object name. The patterns are gathered
 * separately and handed to run(), a coroutine that works inside a pause of the folder watcher and
 * ends with a reload.
 */
#include "screens/project/TidyUp.h"

#include "design/Alert.h"
#include "design/StyledButton.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"


namespace TidyUp {

// Adds up the groups' own counts: groups of 3 and 5 files give 8, and an empty list gives 0.
int ignorableFileCount(const Groups& groups)
{
    int sum = 0;
    for (const GitService::IgnorableGroup& group : groups)
        sum += group.count;
    return sum;
}

int trackedIgnorableCount(const Groups& groups)
{
    int sum = 0;
    for (const GitService::IgnorableGroup& group : groups)
        sum += group.trackedCount;
    return sum;
}

QString message(const Groups& groups)
{
    QStringList lines;
    for (const GitService::IgnorableGroup& group : groups)
        lines << QStringLiteral("\u2022  %1 (%2)").arg(group.label).arg(group.count);
    QString text = QStringLiteral("These look like files your tools made automatically, not your work:\n\n")
        + lines.join(u'\n') + QStringLiteral("\n\n");
    const int tracked = trackedIgnorableCount(groups);
    if (tracked > 0) {
        const bool one = tracked == 1;
        const QString pronoun = one ? QStringLiteral("it") : QStringLiteral("them");
        // The three values go in with one arg() call, which fills both places of %3: one file
        // reads "is", "it", "it", four read "are", "them", "them".
        text += QStringLiteral("Heads up: %1 of these %2 currently saved with your project, so hiding %3 removes %3 "
                               "for everyone else who has this project too.\n\n")
                    .arg(QString::number(tracked), one ? QStringLiteral("is") : QStringLiteral("are"), pronoun);
    }
    text += QStringLiteral("Hide all %1? Your own work won't be touched, and you can undo this any time.")
                .arg(ignorableFileCount(groups));
    return text;
}

QStringList patterns(const Groups& groups)
{
    QStringList all;
    for (const GitService::IgnorableGroup& group : groups)
        all += group.patterns;
    return all;
}

Alert* createAlert(const Groups& groups, QWidget* parent)
{
    auto* alert = new Alert(parent);
    alert->setObjectName(QStringLiteral("tidyConfirmation"));
    alert->setWindowTitle(QStringLiteral("VimboKelve"));
    alert->setText(QStringLiteral("Hide files you don't need to save?"));
    alert->setInformativeText(message(groups), false);
    StyledButton* hide = alert->addButton(QStringLiteral("Hide %1 files").arg(ignorableFileCount(groups)),
                                          Alert::Role::accept);
    // isConfirmed() knows the button by this name, so the two have to change together.
    hide->setObjectName(QStringLiteral("hideFiles"));
    StyledButton* cancel = alert->addButton(QStringLiteral("Cancel"), Alert::Role::reject);
    cancel->setObjectName(QStringLiteral("cancel"));
    alert->setDefaultButton(hide);
    alert->setEscapeButton(cancel);
    return alert;
}

bool isConfirmed(const Alert& alert)
{
    const QAbstractButton* clicked = alert.clickedButton();
    // Without a clicked button the answer counts as no.
    return clicked != nullptr && clicked->objectName() == QLatin1String("hideFiles");
}

// The arguments are taken by value because the coroutine outlives the call that starts it:
// references could dangle after the first co_await.
QCoro::Task<> run(QPointer<FolderWatcher> watcher, QStringList patterns, QString folder)
{
    WatcherPause pause(watcher);
    co_await pause.begin();
    // Catching here lets a failed run still reach the end of the pause and the reload below.
    try {
        co_await GitService::stopSavingIgnorable(patterns, folder);
    } catch (...) {
        // not reported: the reload shows what git left
    }
    pause.end();
    startReload(watcher);
}

} // namespace TidyUp
