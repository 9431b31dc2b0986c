/*
 * Builds the alerts that stand between a quit request and quitting, and reads their answers. The
 * two questions, about unsaved changes and about running work, share askingAlert(), which gives
 * the accepting button an object name. After the alert is answered, isQuitAnyway() or
 * isQuitWhenDone() compares that name with the clicked button's. The third alert only offers a way
 * out while the application waits. Showing the alerts and acting on the answers is up to the
 * caller.
 */
#include "app/QuitConfirmation.h"

#include "design/Alert.h"
#include "design/StyledButton.h"

#include <QStringList>

namespace QuitConfirmation {

QString messageText()
{
    return QStringLiteral("You have unkelved work");
}

QString informativeText(int count)
{
    // Only a count of 1 drops the "s": 1 gives "1 project", 3 gives "3 projects".
    return QStringLiteral("You have unsaved changes in %1 project%2. Your files are safe, but you might want to "
                          "kelve your work before quitting.")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

namespace {

// A warning alert with `answer` (the default, named `answerName`) and "Cancel".
Alert* askingAlert(const QString& name, const QString& title, const QString& body, const QString& answer,
                   const QString& answerName, QWidget* parent)
{
    auto* alert = new Alert(parent);
    alert->setObjectName(name);
    alert->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), Palette::warning);
    alert->setWindowTitle(QStringLiteral("VimboKelve"));
    alert->setText(title);
    alert->setInformativeText(body);
    StyledButton* accept = alert->addButton(answer, Alert::Role::accept);
    accept->setObjectName(answerName);
    StyledButton* cancel = alert->addButton(QStringLiteral("Cancel"), Alert::Role::reject);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Return therefore accepts and Escape cancels.
    alert->setDefaultButton(accept);
    alert->setEscapeButton(cancel);
    return alert;
}

} // namespace

Alert* createAlert(int count, QWidget* parent)
{
    return askingAlert(QStringLiteral("quitConfirmation"), messageText(), informativeText(count),
                       QStringLiteral("Quit Anyway"), QStringLiteral("quitAnyway"), parent);
}

// The name must stay the same as the one createAlert() passes on; comparing names keeps the check
// independent of the button's visible text. An alert without a clicked button counts as not
// quitting.
bool isQuitAnyway(const Alert& alert)
{
    const QAbstractButton* clicked = alert.clickedButton();
    return clicked != nullptr && clicked->objectName() == QLatin1String("quitAnyway");
}

QString runningMessageText()
{
    return QStringLiteral("Your work is still being sent");
}

// Names the first three items and sums up the rest: five items give three sentences and "2 more
// are under way.", four end in "1 more is under way." The closing sentence speaks of "it" for
// exactly one item and of "them" otherwise.
QString runningInformativeText(const QList<RunningWork::Item>& items)
{
    QStringList sentences;
    for (qsizetype i = 0; i < items.size() && i < 3; ++i) {
        const RunningWork::Item& item = items[i];
        const QString name = item.projectName.isEmpty() ? QStringLiteral("Your project")
                                                        : QString::fromUtf16(u"“%1”").arg(item.projectName);
        // The name is filled in last and only once, so a percent sign in a project's name is not
        // taken for a placeholder.
        sentences << (item.kind == RunningWork::Kind::Backup ? QStringLiteral("%1 is being backed up to the cloud.")
                                                             : QStringLiteral("%1 is being published to your web server."))
                         .arg(name);
    }
    if (items.size() > 3)
        sentences << QStringLiteral("%1 more %2 under way.")
                         .arg(items.size() - 3)
                         .arg(items.size() - 3 == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    const bool one = items.size() == 1;
    sentences << (one ? QString::fromUtf16(u"Quitting now would cut it short. VimboKelve can quit as soon as it’s done.")
                      : QString::fromUtf16(
                          u"Quitting now would cut them short. VimboKelve can quit as soon as they’re done."));
    return sentences.join(u' ');
}

Alert* createRunningAlert(const QList<RunningWork::Item>& items, QWidget* parent)
{
    return askingAlert(QStringLiteral("quitWhileRunning"), runningMessageText(), runningInformativeText(items),
                       QStringLiteral("Quit When Done"), QStringLiteral("quitWhenDone"), parent);
}

// Tied to the object name set in createRunningAlert(), in the same way as isQuitAnyway().
bool isQuitWhenDone(const Alert& alert)
{
    const QAbstractButton* clicked = alert.clickedButton();
    return clicked != nullptr && clicked->objectName() == QLatin1String("quitWhenDone");
}

Alert* createWaitingAlert(QWidget* parent)
{
    auto* alert = new Alert(parent);
    alert->setObjectName(QStringLiteral("quitWaiting"));
    alert->setWindowTitle(QStringLiteral("VimboKelve"));
    alert->setText(QString::fromUtf16(u"Finishing up…"));
    alert->setInformativeText(
        QString::fromUtf16(u"VimboKelve quits as soon as your work has been sent. Your files are safe meanwhile."),
        false);
    // The only button rejects, so there is nothing to accept here: the alert's one answer is to
    // give up quitting.
    StyledButton* stay = alert->addButton(QString::fromUtf16(u"Don’t Quit"), Alert::Role::reject);
    stay->setObjectName(QStringLiteral("dontQuit"));
    return alert;
}

} // namespace QuitConfirmation
