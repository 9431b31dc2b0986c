/*
 * Builds the parts of the backup sheet for a cloud copy that differs from the local one: getting
 * newer changes, a confirmation row, and settling a split history by dropping one side. Buttons
 * write flags into the shared BackupStateModel, and its changed signal runs refresh, which redraws
 * the widgets from that state. An action sets its running flag first, then starts a coroutine that
 * hands a BackupSync::Job to the flow and writes the Result back into the model. The two choices
 * that destroy work first raise a flag that opens a question, and only its destructive answer
 * starts the coroutine.
 */
#include "sheets/cloud/BackupSync.h"

#include "design/Alert.h"
#include "design/StyledButton.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "git/GitRemote.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "design/GitTooltip.h"
#include "design/SymbolView.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace BackupWords {

namespace {
// Gives the host's own name when it is recognised and `other` in the remaining cases, a missing
// address included, so a caller supplies only its fallback wording.
QString pick(const std::optional<QString>& remoteURL, const QString& other)
{
    // An empty optional counts as Other here, because dereferencing it for detect would be
    // undefined.
    switch (remoteURL ? RemoteHost::detect(*remoteURL) : RemoteHost::Other) {
    case RemoteHost::GitHub:
        return QStringLiteral("GitHub");
    case RemoteHost::Bitbucket:
        return QStringLiteral("Bitbucket");
    case RemoteHost::Other:
        break;
    }
    return other;
}
} // namespace

// The fallback is capitalised because the result opens a sentence, as in "Your cloud copy has
// newer changes".
QString title(const std::optional<QString>& remoteURL)
{
    return pick(remoteURL, QStringLiteral("Your cloud copy"));
}

// The fallback fits inside a sentence and brings its own article, as in "Use the cloud’s version",
// so callers must not put another "the" before it.
QString running(const std::optional<QString>& remoteURL)
{
    return pick(remoteURL, QStringLiteral("the cloud"));
}

// The fallback has no article, so the button reads "Overwrite Cloud" where a GitHub project gets
// "Overwrite GitHub".
QString alertButton(const std::optional<QString>& remoteURL)
{
    return pick(remoteURL, QStringLiteral("Cloud"));
}

QString newerChangesExplanation(int count)
{
    // Only a count of exactly 1 drops the plural: 1 gives "shared 1 change that", while 0 and 2
    // give "0 changes" and "2 changes".
    return QStringLiteral("Someone (maybe you, from another device) shared ") + QString::number(count)
        + QStringLiteral(" change") + (count == 1 ? QString() : QStringLiteral("s"))
        + QString::fromUtf16(u" that you don’t have yet. Get the latest first, then share.");
}

} // namespace BackupWords

namespace {

const QString kGetLatestSymbol = QStringLiteral("arrow.down.circle");

// Without settings the vimbo naming style is used, so a label can still be worded.
NamingStyle styleOf(const AppContext& context)
{
    return context.settings ? context.settings->namingStyle() : NamingStyle::vimbo;
}

// A button of the danger outline style whose label is a main line over a second line, centred in the width.
StyledButton* twoLineButton(const QString& main, const QString& second, TokenLabel** mainText)
{
    // The button's own text stays empty because the two labels in its layout show the words. That
    // is why the accessible name and description have to be set by hand below.
    auto* button = new StyledButton(ButtonStyle::dangerOutline, QString());
    button->setAccessibleName(main);
    button->setAccessibleDescription(second);
    auto* column = new QVBoxLayout(button);
    column->setContentsMargins(16, 8 + 6, 16, 8 + 6);
    column->setSpacing(4);
    auto* top = wrappingText(main, Palette::danger, Typography::captionSemibold);
    auto* bottom = wrappingText(second, Palette::danger, Typography::smallMedium);
    for (TokenLabel* line : {top, bottom}) {
        line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Mouse events pass through the labels to the button beneath, so hovering and pressing
        // work over the words as well as beside them.
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(line);
    }
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Pass null when the main line won't be changed later. The label belongs to the button through
    // its layout, so the pointer handed out must not be used after the button is gone.
    if (mainText)
        *mainText = top;
    return button;
}

} // namespace

// Copies what the flow needs out of the project and context, so the job doesn't depend on the
// widget that asked for it. cloudTip stays empty here; recover fills it in, since an overwrite is
// the one operation that uses it.
BackupSync::Job backupSyncJob(const AppContext& context, const Project& project)
{
    BackupSync::Job job;
    job.projectId = project.id;
    job.folder = project.path;
    job.remoteURL = project.remoteURL;
    // Looked up for each job, so a token changed in the settings while the sheet is open counts
    // from the next attempt.
    job.token = BackupSync::tokenFor(project.remoteURL, context.settings);
    job.watcher = context.folderWatcher;
    job.store = context.projectStore;
    return job;
}

// ---- Newer changes ----

BackupNewerChanges::BackupNewerChanges(const AppContext& context, const Project& project, BackupStateModel* model,
                                       QWidget* parent)
    : QWidget(parent), m_context(context), m_project(project), m_model(model)
{
    setObjectName(QStringLiteral("newerChanges"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_title = wrappingText(QString(), Palette::textPrimary, Typography::bodySemibold);
    m_title->setObjectName(QStringLiteral("newerChangesTitle"));
    column->addLayout(symbolRow(new SymbolView(QStringLiteral("icloud.and.arrow.down"), 14, Palette::info), m_title, 8));

    m_explanation = wrappingText(QString(), Palette::textTertiary, Typography::caption);
    m_explanation->setObjectName(QStringLiteral("newerChangesText"));
    column->addWidget(m_explanation);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch(1);
    m_button = new StyledButton(ButtonStyle::smallSecondary, QString());
    m_button->setObjectName(QStringLiteral("getLatestButton"));
    m_button->setSymbol(kGetLatestSymbol);
    // The tooltip is worded once, from the host known at construction; the label and the texts are
    // rewritten by refresh.
    GitTooltip::attach(m_button, QStringLiteral("git pull"),
                       QStringLiteral("Download new changes from ") + BackupWords::running(project.remoteURL),
                       context.hints, context.settings);
    connect(m_button, &QAbstractButton::clicked, this, &BackupNewerChanges::getLatest);
    buttonRow->addWidget(m_button);
    column->addLayout(buttonRow);

    if (m_model)
        connect(m_model, &BackupStateModel::changed, this, &BackupNewerChanges::refresh);
    // The button's label depends on the naming style, which can change without any change in the
    // model.
    if (context.settings)
        connect(context.settings, &AppSettings::namingStyleChanged, this, &BackupNewerChanges::refresh);
    // Fills the labels that were created empty, so it has to come after all three widgets exist.
    refresh();
}

void BackupNewerChanges::refresh()
{
    // A default state stands in when there is no model, including when the model was deleted
    // before this widget.
    const BackupState state = m_model ? m_model->state() : BackupState{};
    m_title->setText(BackupWords::title(m_project.remoteURL) + QStringLiteral(" has newer changes"));
    m_explanation->setText(BackupWords::newerChangesExplanation(state.remoteBehind));
    m_button->setTermText(Term::getLatest, styleOf(m_context));
    // Copied from the button after setTermText, so the spoken name follows the naming style too.
    m_button->setAccessibleName(m_button->text());
    // The same flag drives the disabled button and the check in getLatest, which is public and can
    // be called without a click.
    m_button->setEnabled(!state.isPulling);
    setButtonBusy(m_button, state.isPulling, kGetLatestSymbol);
}

void BackupNewerChanges::getLatest()
{
    // A call during a running pull is dropped, as is one without a model to report to or an
    // address to pull from.
    if (!m_model || m_model->state().isPulling || !m_project.remoteURL)
        return;
    // Raised before the task starts, so a second call stops at the check above. The old error goes
    // at the same time and doesn't stand beside the new attempt.
    m_model->update([](BackupState& s) {
        s.isPulling = true;
        s.errorMessage.reset();
    });
    // A QCoro task starts running at once and carries on when the returned object is dropped, so
    // nobody has to keep it.
    getLatestTask(m_model, backupSyncJob(m_context, m_project));
}

// Static, with its arguments by value: they live in the coroutine's frame, so the widget may be
// destroyed during the wait without leaving this with a dangling `this`.
QCoro::Task<> BackupNewerChanges::getLatestTask(QPointer<BackupStateModel> model, BackupSync::Job job)
{
    const BackupSync::Result result = co_await BackupSync::getLatest(std::move(job));
    // The model can disappear during the wait. The git work has ended by then, and there is
    // nowhere left to report it.
    if (!model)
        co_return;
    model->update([&](BackupState& s) {
        if (result.succeeded) {
            // getLatest returns no fresh count, so success itself is taken to mean that nothing is
            // missing any more.
            s.remoteBehind = 0;
            s.pullComplete = true;
        } else if (result.diverged) {
            // Diverging is recorded as a state and not as an error. The tip saved with it is what
            // recover later passes to an overwrite; if none was fetched, the earlier tip stays.
            s.isDiverged = true;
            s.errorMessage.reset();
            if (result.cloudTip)
                s.cloudTip = *result.cloudTip;
        } else {
            s.errorMessage = result.errorMessage;
        }
        // Lowered on every outcome. Left set, it would keep the button disabled and make getLatest
        // return early from then on.
        s.isPulling = false;
    });
}

// ---- Up to date ----

BackupUpToDate::BackupUpToDate(const AppContext&, const Project&, BackupStateModel*, QWidget* parent)
    : QWidget(parent)
{
    // Takes the same arguments as its sibling sections but uses only the parent, since its text is
    // fixed and it follows no model.
    setObjectName(QStringLiteral("upToDate"));
    auto* text = wrappingText(QString::fromUtf16(u"You’re up to date!"), Palette::success, Typography::captionSemibold);
    text->setObjectName(QStringLiteral("upToDateText"));
    auto* row = symbolRow(new SymbolView(QStringLiteral("checkmark.circle.fill"), 12, Palette::success), text, 6);
    row->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
}

// ---- Diverged ----

BackupDiverged::BackupDiverged(const AppContext& context, const Project& project, BackupStateModel* model,
                               QWidget* parent)
    : QWidget(parent), m_context(context), m_project(project), m_model(model)
{
    // Both faces, the spinner row and the choices, are built once; refresh shows one and hides the
    // other, so a failed attempt brings the same buttons back.
    setObjectName(QStringLiteral("diverged"));
    const QString word = BackupWords::running(project.remoteURL);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* title = wrappingText(QStringLiteral("Your project and the shared cloud are out of sync"),
                               Palette::textPrimary, Typography::bodySemibold);
    column->addLayout(symbolRow(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 14, Palette::warning),
                                title, 8));
    column->addWidget(wrappingText(QString::fromUtf16(u"Your local changes and the cloud copy’s changes have gone in "
                                                      u"different directions. Pick which version to keep:"),
                                   Palette::textTertiary, Typography::caption));

    // While a choice runs
    m_resolving = new QWidget;
    m_resolving->setObjectName(QStringLiteral("resolving"));
    auto* resolvingLayout = new QHBoxLayout(m_resolving);
    resolvingLayout->setContentsMargins(0, 4, 0, 0);
    resolvingLayout->setSpacing(6);
    resolvingLayout->addWidget(new ProgressSpinner(10, 12, Palette::info));
    resolvingLayout->addWidget(wrappingText(QStringLiteral("Resolving..."), Palette::info, Typography::caption), 1);
    column->addWidget(m_resolving);

    // The two choices
    m_choices = new QWidget;
    auto* choices = new QVBoxLayout(m_choices);
    choices->setContentsMargins(0, 0, 0, 0);
    choices->setSpacing(10);
    auto* warning = wrappingText(QString::fromUtf16(u"Last resort — each choice permanently throws away one side’s "
                                                    u"work and can’t be undone."),
                                 Palette::textTertiary, Typography::smallMedium);
    auto* warningRow = new QWidget;
    auto* warningLayout = new QVBoxLayout(warningRow);
    warningLayout->setContentsMargins(0, 2, 0, 2);
    warningLayout->addLayout(symbolRow(new SymbolView(QStringLiteral("exclamationmark.octagon.fill"), 10, Palette::danger),
                                       warning, 6));
    choices->addWidget(warningRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_useMine = twoLineButton(QStringLiteral("Use my version"), QString::fromUtf16(u"Deletes the cloud’s work"), nullptr);
    m_useMine->setObjectName(QStringLiteral("useMyVersion"));
    GitTooltip::attach(m_useMine, QStringLiteral("git push --force"),
                       QStringLiteral("Overwrite the cloud copy with your local version"), context.hints,
                       context.settings);
    // The running form supplies the middle: "Use GitHub’s version", or "Use the cloud’s version"
    // for an unrecognised host.
    m_useCloud = twoLineButton(QStringLiteral("Use ") + word + QString::fromUtf16(u"’s version"),
                               QStringLiteral("Deletes your local work"), &m_useCloudTitle);
    m_useCloud->setObjectName(QStringLiteral("useCloudVersion"));
    GitTooltip::attach(m_useCloud, QStringLiteral("git reset --hard"),
                       QStringLiteral("Replace local with the cloud copy of this branch"), context.hints,
                       context.settings);
    buttons->addWidget(m_useMine, 1);
    buttons->addWidget(m_useCloud, 1);
    choices->addLayout(buttons);
    column->addWidget(m_choices);

    // A click only raises a flag. The question is opened by showAlerts on the refresh that follows
    // the model's change, so raising the flag from elsewhere leads to the same question.
    connect(m_useMine, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->update([](BackupState& s) { s.showForceConfirm = true; });
    });
    connect(m_useCloud, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->update([](BackupState& s) { s.showResetConfirm = true; });
    });
    if (m_model)
        connect(m_model, &BackupStateModel::changed, this, &BackupDiverged::refresh);
    // If a flag is already up when the section is built, this opens its question straight away.
    refresh();
}

void BackupDiverged::refresh()
{
    const BackupState state = m_model ? m_model->state() : BackupState{};
    m_resolving->setVisible(state.isRecovering);
    m_choices->setVisible(!state.isRecovering);
    // A server that turned the push down would turn an overwrite down as well.
    m_useMine->setVisible(!state.forcePushRefused);
    // Has to run on each refresh, because this is where a raised flag turns into an open question.
    showAlerts();
}

Alert* backupQuestion(bool overwrite, const std::optional<QString>& remoteURL, QWidget* parent)
{
    const QString word = BackupWords::running(remoteURL);
    auto* alert = new Alert(parent);
    alert->setObjectName(overwrite ? QStringLiteral("overwriteCloudAlert") : QStringLiteral("deleteLocalWorkAlert"));
    alert->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), Palette::warning);
    if (overwrite) {
        alert->setText(QStringLiteral("Overwrite the cloud copy?"));
        alert->setInformativeText(QStringLiteral("This permanently replaces ") + word
                                  + QString::fromUtf16(u"’s version with yours. Any work your teammates saved to ")
                                  + word
                                  + QString::fromUtf16(u" that you don’t have will be deleted, and this can’t be undone."));
    } else {
        alert->setText(QStringLiteral("Delete your local work?"));
        alert->setInformativeText(QString::fromUtf16(u"This permanently deletes the work you’ve done on this version "
                                                     u"that isn’t backed up yet, and replaces it with ")
                                  + word + QString::fromUtf16(u"’s copy. This can’t be undone."));
    }
    StyledButton* cancel = alert->addButton(QStringLiteral("Cancel"), Alert::Role::reject);
    // Must stay the last button added: openAlert takes the last one as the confirmation.
    alert->addButton(overwrite ? QStringLiteral("Overwrite ") + BackupWords::alertButton(remoteURL)
                               : QStringLiteral("Delete My Work"),
                     Alert::Role::destructive);
    alert->setDefaultButton(cancel);
    return alert;
}

// Opens the question without waiting for it; the answer arrives later through finished. The caller
// must store the returned alert, as showAlerts relies on that pointer to know that one is open.
Alert* BackupDiverged::openAlert(bool force)
{
    Alert* alert = backupQuestion(force, m_project.remoteURL, window());
    QAbstractButton* confirm = alert->buttons().last();
    QPointer<BackupStateModel> model = m_model;
    // With `this` as the context the connection ends with the section, so an answer given after
    // that starts nothing.
    connect(alert, &QDialog::finished, this, [this, alert, confirm, force, model] {
        // Only the destructive button counts as a yes. Any other way of closing leaves both copies
        // alone.
        const bool confirmed = alert->clickedButton() == confirm;
        (force ? m_forceAlert : m_resetAlert) = nullptr; // closed; deleted later, so the next flag opens a new one
        // Lowered before the action below, which updates the model itself: with the alert pointer
        // already null and the flag still up, the refresh that follows would ask the same question
        // again.
        if (model)
            model->update([force](BackupState& s) { (force ? s.showForceConfirm : s.showResetConfirm) = false; });
        if (confirmed)
            force ? useMyVersion() : useCloudVersion();
    });
    alert->open();
    return alert;
}

// Opens a question when its flag is up and none of its kind is open. Without the pointer test,
// each model change while a question is showing would put another one on top.
void BackupDiverged::showAlerts()
{
    if (!m_model)
        return;
    const BackupState& state = m_model->state();
    if (state.showForceConfirm && !m_forceAlert)
        m_forceAlert = openAlert(true);
    if (state.showResetConfirm && !m_resetAlert)
        m_resetAlert = openAlert(false);
}

// Does not ask by itself; the question comes earlier, in openAlert, so a direct caller goes
// straight to the overwrite.
void BackupDiverged::useMyVersion()
{
    recover(true);
}

void BackupDiverged::useCloudVersion()
{
    recover(false);
}

void BackupDiverged::recover(bool mine)
{
    // One flag covers both choices, so an overwrite and a reset started from the same model can't
    // overlap.
    if (!m_model || m_model->state().isRecovering || !m_project.remoteURL)
        return;
    m_model->update([](BackupState& s) {
        s.isRecovering = true;
        s.errorMessage.reset();
    });
    BackupSync::Job job = backupSyncJob(m_context, m_project);
    // Read at the moment of the attempt, so the overwrite is tied to the tip last recorded. If a
    // failed attempt recorded a newer tip, the next one uses that.
    job.cloudTip = m_model->state().cloudTip;
    recoverTask(m_model, std::move(job), mine);
}

QCoro::Task<> BackupDiverged::recoverTask(QPointer<BackupStateModel> model, BackupSync::Job job, bool mine)
{
    // Only the chosen branch of the conditional runs, so the job is moved from once.
    const BackupSync::Result result =
        co_await (mine ? BackupSync::useMyVersion(std::move(job)) : BackupSync::useCloudVersion(std::move(job)));
    if (!model)
        co_return;
    model->update([&](BackupState& s) {
        if (result.succeeded) {
            s.isDiverged = false;
            // Mine: the sheet's finished state. The cloud's: the folder now matches the cloud copy.
            (mine ? s.isComplete : s.pullComplete) = true;
        } else {
            s.errorMessage = result.errorMessage;
            // Once set, the refusal stays set: a later failure of another kind doesn't bring "Use
            // my version" back.
            s.forcePushRefused = s.forcePushRefused || result.refusedByServer;
        }
        // Taken on failure as well, since a rejected overwrite may come back with a fresh count
        // and tip. When the result holds none, the earlier values stay.
        if (result.remoteBehind)
            s.remoteBehind = *result.remoteBehind;
        if (result.cloudTip)
            s.cloudTip = *result.cloudTip;
        s.isRecovering = false;
    });
}
