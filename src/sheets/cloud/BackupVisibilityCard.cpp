/*
 * Shows whether a GitHub repository is private and lets the person switch it. The two painted
 * options mirror isRepoPrivate in the shared BackupStateModel. Going private starts at once, while
 * going public first scans the tracked files for private keys and then asks; both end in
 * setVisibility, which calls GitHub and writes the outcome or the error into the model. The
 * model's changed signal runs refresh, but the running file check is kept in the card itself, so
 * that path has to call refresh directly.
 */
#include "sheets/cloud/BackupVisibilityCard.h"

#include "design/Alert.h"
#include "design/StyledButton.h"
#include "design/FocusRing.h"
#include "design/GuardedTask.h"
#include "design/Icons.h"
#include "design/RoundedBox.h"
#include "design/SheetFrame.h"
#include "git/GitSafety.h"
#include "projects/AppSettings.h"
#include "services/GitHubService.h"
#include "services/UserFacingMessage.h"
#include "sheets/cloud/CloudFormParts.h"
#include "design/SymbolView.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QFocusEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kSymbolSize = 10;
constexpr int kGap = 5;
constexpr int kListedFiles = 8;
}

// ---- VisibilityOption

VisibilityOption::VisibilityOption(const QString& symbol, const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    setText(text);
    setAccessibleName(text);
    setFont(Typography::captionSemibold.font());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_focusRing = new FocusRing(this);
}

void VisibilityOption::setChosen(bool chosen)
{
    // refresh calls this on every model change, so an unchanged value skips the repaint.
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    update();
}

QSize VisibilityOption::sizeHint() const
{
    // Symbol, gap and text plus 12 on each side: a text 60 wide asks for 10 + 5 + 60 + 24 = 99.
    // The height takes the taller of font and symbol, so a font 16 high gives 28.
    return {kSymbolSize + kGap + fontMetrics().horizontalAdvance(text()) + 24,
            std::max(fontMetrics().height(), kSymbolSize) + 12};
}

QSize VisibilityOption::minimumSizeHint() const
{
    // The same as the preferred size, so a layout that respects it doesn't squeeze the text.
    return sizeHint();
}

void VisibilityOption::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Disabled is tested first, so it wins over pressed.
    p.setOpacity(!isEnabled() ? 0.6 : isDown() ? 0.8 : 1);
    // A pen 1 wide is centred on its path, so the half-unit inset puts the border on whole pixels:
    // at a width of 100 the box runs from 0.5 to 99.5 and its edges fill the first and last pixel.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor content = (m_chosen ? Palette::onAccent : Palette::textSecondary).in(this);
    if (m_chosen) {
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::accent.in(this));
    } else {
        p.setPen(QPen(Palette::border.in(this), 1));
        p.setBrush(Qt::NoBrush);
    }
    paintRoundedBox(p, box, 8);
    m_focusRing->paint(p, rect(), 7);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Centres symbol, gap and text as one block: in a width of 200 with a text of 60 the block is
    // 75 wide, so the symbol starts at 62.5 and the text at 77.5.
    const qreal x = (width() - (kSymbolSize + kGap + textWidth)) / 2.0;
    Icons::paint(p, QRectF(x, (height() - kSymbolSize) / 2.0, kSymbolSize, kSymbolSize), m_symbol, content);
    p.setPen(content);
    // The extra 1 leaves room when the real text is a fraction wider than its whole-number
    // measure.
    p.drawText(QRectF(x + kSymbolSize + kGap, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- BackupVisibilityCard

BackupVisibilityCard::BackupVisibilityCard(const AppContext& context, const Project& project, BackupStateModel* model,
                                           QWidget* parent)
    : QWidget(parent), m_context(context), m_project(project), m_model(model)
{
    setObjectName(QStringLiteral("visibilityCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_symbol = new SymbolView(QStringLiteral("lock.fill"), 14, Palette::textSecondary);
    m_symbol->setObjectName(QStringLiteral("visibilitySymbol"));
    header->addWidget(m_symbol);
    header->addWidget(
        wrappingText(QStringLiteral("Who can see this project?"), Palette::textPrimary, Typography::bodySemibold), 1);
    m_spinner = new ProgressSpinner(8, 14, Palette::textTertiary);
    m_spinner->setObjectName(QStringLiteral("visibilitySpinner"));
    header->addWidget(m_spinner);
    column->addLayout(header);

    m_sentence = wrappingText(QString(), Palette::textTertiary, Typography::caption);
    m_sentence->setObjectName(QStringLiteral("visibilitySentence"));
    column->addWidget(m_sentence);
    m_error = new ErrorLine(smallErrorLook(Typography::smallMedium, 4));
    m_error->setObjectName(QStringLiteral("visibilityError"));
    column->addWidget(m_error);

    auto* options = new QHBoxLayout;
    options->setSpacing(10);
    m_onlyYou = new VisibilityOption(QStringLiteral("lock.fill"), QStringLiteral("Only you"));
    m_onlyYou->setObjectName(QStringLiteral("onlyYouOption"));
    m_anyone = new VisibilityOption(QStringLiteral("globe"), QStringLiteral("Anyone can view"));
    m_anyone->setObjectName(QStringLiteral("anyoneOption"));
    options->addWidget(m_onlyYou, 1);
    options->addWidget(m_anyone, 1);
    column->addLayout(options);

    connect(m_onlyYou, &QAbstractButton::clicked, this, &BackupVisibilityCard::chooseOnlyYou);
    connect(m_anyone, &QAbstractButton::clicked, this, &BackupVisibilityCard::chooseAnyone);
    if (m_model)
        connect(m_model, &BackupStateModel::changed, this, &BackupVisibilityCard::refresh);
    // Brings the labels, options, spinner and error line into line with the current state. Without
    // a model it returns at once and they stay as built.
    refresh();
}

void BackupVisibilityCard::chooseOnlyYou()
{
    // Picking the state already in force, or picking while a change is under way, sends nothing to
    // GitHub.
    if (!m_model || m_model->state().isRepoPrivate || m_model->state().isTogglingVisibility)
        return;
    setVisibility(m_project, m_context.settings ? m_context.settings->githubToken() : QString(), true, m_model);
}

// Changes nothing on GitHub by itself: it starts the scan, the scan's end opens the question, and
// only the answer "Make Public" calls setVisibility.
void BackupVisibilityCard::chooseAnyone()
{
    if (!m_model || !m_model->state().isRepoPrivate || m_model->state().isTogglingVisibility || m_isCheckingFiles)
        return;
    // The files anyone could read once it is public are looked at first.
    m_isCheckingFiles = true;
    // m_isCheckingFiles is not part of the model, so no changed signal announces it; this call
    // shows the spinner and disables the options.
    refresh();
    runGuarded(
        this, GitService::scanTrackedFilesForPrivateKeys(m_project.path),
        [this](const QStringList& flagged) {
            // Lowered before refresh, which would otherwise keep the spinner on and the options
            // disabled while the question is open.
            m_isCheckingFiles = false;
            refresh();
            openMakePublicConfirm(flagged, true);
        },
        [this](const QString&) {
            // A scan that fails still leads to the question, but with checked false, so the
            // message says that the files couldn't be checked.
            m_isCheckingFiles = false;
            refresh();
            openMakePublicConfirm({}, false);
        });
}

QString BackupVisibilityCard::makePublicMessage(const QStringList& flagged, bool checked)
{
    QString message = QStringLiteral("Anyone on the internet will be able to view your project files. You can make "
                                     "it private again any time.");
    // Tested before the list, because a failed check also arrives with an empty list and would
    // otherwise read like a scan that found nothing.
    if (!checked)
        return message + QString::fromUtf16(u"\n\nVimboKelve couldn’t check your files for private keys.");
    if (flagged.isEmpty())
        return message;
    message += QStringLiteral("\n\nThese files look like they hold a private key or access key, and anyone could "
                              "read them:");
    // Lists at most eight names: ten flagged files give eight lines and "and 2 more", while
    // exactly eight give no closing line.
    for (qsizetype i = 0; i < flagged.size() && i < kListedFiles; ++i)
        message += QString::fromUtf16(u"\n• ") + flagged[i];
    if (flagged.size() > kListedFiles)
        message += QStringLiteral("\nand %1 more").arg(flagged.size() - kListedFiles);
    return message;
}

Alert* BackupVisibilityCard::createMakePublicAlert(const QStringList& flagged, bool checked, QWidget* parent)
{
    auto* box = new Alert(parent);
    box->setObjectName(QStringLiteral("makePublicConfirm"));
    if (flagged.isEmpty())
        box->setSymbol(QStringLiteral("globe"), Palette::info);
    else
        box->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), Palette::warning);
    box->setText(QStringLiteral("Make your project public?"));
    box->setInformativeText(makePublicMessage(flagged, checked));
    StyledButton* cancel = box->addButton(QStringLiteral("Cancel"), Alert::Role::reject);
    // Must stay the second button: openMakePublicConfirm picks the confirmation by index 1.
    box->addButton(QStringLiteral("Make Public"), Alert::Role::destructive);
    box->setDefaultButton(cancel);
    return box;
}

Alert* BackupVisibilityCard::openMakePublicConfirm(const QStringList& flagged, bool checked)
{
    if (m_model)
        m_model->update([](BackupState& s) { s.showMakePublicConfirm = true; });
    Alert* box = createMakePublicAlert(flagged, checked, window());
    QAbstractButton* makePublic = box->buttons().value(1);
    // Copies for the handlers below, which have the box and not the card as their context. They
    // never touch `this`, so the answer still works if the card is destroyed while the box is
    // open.
    QPointer<BackupStateModel> model = m_model;
    const Project project = m_project;
    const QString token = m_context.settings ? m_context.settings->githubToken() : QString();
    connect(box, &Alert::buttonClicked, box, [project, token, model, makePublic](QAbstractButton* clicked) {
        if (clicked == makePublic)
            setVisibility(project, token, false, model);
    });
    // Runs however the box closes, so the flag doesn't outlive the question.
    connect(box, &QDialog::finished, box, [model] {
        if (model)
            model->update([](BackupState& s) { s.showMakePublicConfirm = false; });
    });
    box->open();
    return box;
}

// Static and with its arguments by value, so the request and its bookkeeping don't depend on the
// card. Callers drop the returned task, so a failure has to reach the person through the model.
QCoro::Task<> BackupVisibilityCard::setVisibility(Project project, QString token, bool isPrivate,
                                                  QPointer<BackupStateModel> model)
{
    if (!model || !project.remoteURL)
        co_return;
    const std::optional<OwnerAndRepo> repository = GitHubService::ownerAndRepo(*project.remoteURL);
    // Ends before the toggling flag is raised, so an address without an owner and repository
    // leaves the state unchanged.
    if (!repository)
        co_return;
    model->update([](BackupState& s) {
        s.isTogglingVisibility = true;
        s.visibilityError.reset();
    });
    std::optional<QString> failure;
    // Caught here because the code after it must run: an exception that escaped would leave
    // isTogglingVisibility set and the options disabled.
    try {
        co_await GitHubService::setRepositoryPrivate(repository->owner, repository->repo, isPrivate, token);
    } catch (const std::exception& error) {
        failure = userFacingMessage(error);
    }
    if (!model)
        co_return;
    // isRepoPrivate changes only after GitHub accepted the request. On failure the options keep
    // showing the old setting, with the error beside it.
    model->update([&](BackupState& s) {
        s.isTogglingVisibility = false;
        if (failure)
            s.visibilityError = failure;
        else
            s.isRepoPrivate = isPrivate;
    });
}

void BackupVisibilityCard::refresh()
{
    if (!m_model)
        return;
    const BackupState& s = m_model->state();
    m_symbol->setSymbol(s.isRepoPrivate ? QStringLiteral("lock.fill") : QStringLiteral("globe"));
    m_symbol->setTint(s.isRepoPrivate ? Palette::textSecondary : Palette::info);
    m_spinner->setVisible(s.isTogglingVisibility || m_isCheckingFiles);
    m_sentence->setText(s.isRepoPrivate ? QStringLiteral("Only you can see what you share.")
                                        : QStringLiteral("Anyone can view this project on the internet."));
    m_error->setText(s.visibilityError.value_or(QString()));
    m_error->setVisible(s.visibilityError.has_value());
    // Both options are set from the same flag, one with its opposite, so exactly one is chosen.
    m_onlyYou->setChosen(s.isRepoPrivate);
    m_anyone->setChosen(!s.isRepoPrivate);
    // Either kind of work disables both options, so no second choice can be clicked until it ends.
    const bool idle = !s.isTogglingVisibility && !m_isCheckingFiles;
    m_onlyYou->setEnabled(idle);
    m_anyone->setEnabled(idle);
}
