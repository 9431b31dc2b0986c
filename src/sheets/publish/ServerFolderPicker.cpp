/*
 * Lets the user browse the folders of a server, settle on one, and create or delete folders on the
 * way. Requests are coroutines handed to runGuarded(); list() asks for the folder in m_path, and
 * its callbacks store the entries or an error sentence. The path, the entries, the error and the
 * loading, creating and deleting flags are the shared state: refresh() shows it on the fixed
 * widgets, while rebuildList() discards the rows and makes new ones. start() does the first
 * listing, with a home-folder lookup or fallback; later moves go through setPath() and then
 * loadRemoteFolder(). Code that changes the state has to follow it with the matching redraw.
 */
#include "sheets/publish/ServerFolderPicker.h"

#include "design/Alert.h"
#include "design/ChipButton.h"
#include "design/StyledButton.h"
#include "design/FocusRing.h"
#include "design/Divider.h"
#include "design/GuardedTask.h"
#include "design/Icons.h"
#include "design/SheetParts.h"
#include "design/TextField.h"
#include "services/FTPService.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A chrome-less button of the picker (a symbol in a frame of its own width and a text, each in its own colour, in
// the info colour until told otherwise): Return clicks the highlighted one, never the sheet's button.
ChipButton* pickerButton(const QString& symbol, int symbolSize, const QString& text, FontToken font)
{
    auto* button = new ChipButton(symbol, symbolSize, text, font);
    button->setRingForCodeFocus(true);
    button->setClicksOnReturn(true);
    button->setDimming(1, 0.7);
    return button;
}

void setColors(ChipButton* button, AdaptiveColor symbol, AdaptiveColor text)
{
    // The look is replaced as a whole, so the current fill is read back first; otherwise
    // recolouring would lose it.
    button->setLook({.fill = button->look().fill, .symbol = symbol, .text = text});
}


// The starting height of the list is also its upper limit: setListHeight() can shrink the list
// down to the minimum but can't make it taller than this.
constexpr int kListHeight = 150;
constexpr int kMinListHeight = 90;

const QString kNameProblem = QStringLiteral("Folder name cannot contain slashes or \"..\"");

// One sub-folder of the list: open it, or (under the pointer or with the keyboard on the row) delete it.
class RemoteFolderRow : public QWidget {
public:
    // Both flags are a snapshot taken when the row is built. A row isn't updated afterwards; a
    // change of state reaches the list through rebuildList(), which makes new rows.
    RemoteFolderRow(const RemoteEntry& entry, bool isLoading, bool isDeleting, std::function<void()> onNavigate,
                    std::function<void()> onDelete)
        : m_isLoading(isLoading)
    {
        setObjectName(QStringLiteral("folderRow"));
        // Needed for Qt to send the HoverEnter and HoverLeave events that event() waits for.
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 8, 0);
        row->setSpacing(8);
        m_open = pickerButton(QStringLiteral("folder.fill"), 10, entry.name, Typography::caption);
        m_open->setObjectName(QStringLiteral("openFolder"));
        m_open->setPlacement(16, 8, QMargins(8, 5, 0, 5));
        setColors(m_open, Palette::info.opacity(isLoading ? 0.3 : 0.7),
                          isLoading ? Palette::textTertiary : Palette::textSecondary);
        m_open->setEnabled(!isLoading);
        m_open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QObject::connect(m_open, &QAbstractButton::clicked, this, [this, onNavigate] {
            if (!m_isLoading)
                onNavigate();
        });
        row->addWidget(m_open, 1);
        m_delete = pickerButton(QStringLiteral("trash"), 10, QString(), Typography::caption);
        m_delete->setObjectName(QStringLiteral("deleteFolder"));
        // Not a Tab stop of its own: Delete on the focused row asks the same.
        m_delete->setFocusPolicy(Qt::NoFocus);
        // The button shows a symbol without text, so the folder's name has to reach screen readers
        // this way.
        m_delete->setAccessibleName(QStringLiteral("Delete ") + entry.name);
        m_delete->setPlacement(10, 0, QMargins(3, 3, 3, 3));
        setColors(m_delete, Palette::danger.opacity(0.7), Palette::danger);
        m_delete->setEnabled(!isDeleting);
        QObject::connect(m_delete, &QAbstractButton::clicked, this, [onDelete, isDeleting] {
            if (!isDeleting)
                onDelete();
        });
        // The delete button keeps its place, so the row doesn't shift when it shows.
        QSizePolicy keep = m_delete->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        m_delete->setSizePolicy(keep);
        m_delete->hide();
        row->addWidget(m_delete);
        auto* chevron = new SymbolView(QStringLiteral("chevron.right"), 9, Palette::textTertiary.opacity(0.5));
        row->addWidget(chevron);
        // Focus events go to the button that gains or loses the focus, not to the row around it,
        // so the row listens in on both buttons.
        m_open->installEventFilter(this);
        m_delete->installEventFilter(this);
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
            updateDelete();
        return QWidget::event(e);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
            updateDelete();
        // The event is passed on rather than consumed, so the buttons still handle their own focus
        // changes.
        return QWidget::eventFilter(watched, e);
    }

private:
    void updateDelete()
    {
        // Loading overrides the pointer and the focus: a row under the pointer shows no delete
        // button until the listing is done and the row is rebuilt.
        const bool wanted = !m_isLoading
            && (underMouse() || m_open->hasFocus() || m_delete->hasFocus() || testAttribute(Qt::WA_UnderMouse));
        m_delete->setVisible(wanted);
    }

    bool m_isLoading;
    ChipButton* m_open;
    ChipButton* m_delete;
};

} // namespace

// Builds the widgets but asks the server nothing; the first request waits for start(). The config
// function is kept rather than its result, because config() calls it again for each request.
ServerFolderPicker::ServerFolderPicker(std::function<FTPConfig()> config, const QString& startPath, bool lookUpHome,
                                       QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_path(startPath), m_lookUpHome(lookUpHome)
{
    setObjectName(QStringLiteral("serverFolderPicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // Heading
    auto* heading = new QHBoxLayout;
    heading->addWidget(new TokenLabel(QStringLiteral("Server folder"), Palette::textSecondary, Typography::captionSemibold));
    heading->addStretch(1);
    m_headingSpinner = new ProgressSpinner(12, Palette::textTertiary);
    m_headingSpinner->setObjectName(QStringLiteral("listingSpinner"));
    QSizePolicy keep = m_headingSpinner->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_headingSpinner->setSizePolicy(keep);
    heading->addWidget(m_headingSpinner);
    column->addLayout(heading);

    // Current folder: a path typed here opens with Return.
    auto* bar = new TextField(QString(), TextField::Look{.fill = Palette::infoSubtle.opacity(0.3),
                                                         .stroke = Palette::info.opacity(0.3),
                                                         .focusStroke = std::nullopt,
                                                         .radius = 8,
                                                         .insets = {10, 6, 10, 6},
                                                         .font = Typography::code,
                                                         .symbol = QStringLiteral("server.rack"),
                                                         .symbolSize = 10,
                                                         .symbolTint = Palette::textTertiary,
                                                         .tight = true});
    m_pathField = bar->edit();
    m_pathField->setObjectName(QStringLiteral("currentFolder"));
    m_pathField->setAccessibleName(QStringLiteral("Server folder"));
    m_pathField->setText(m_path);
    m_pathField->installEventFilter(this);
    column->addWidget(bar);
    m_notice = wrappingText(QString(), Palette::warningText, Typography::small);
    m_notice->setObjectName(QStringLiteral("folderNotice"));
    m_notice->hide();
    column->addWidget(m_notice);

    // Has to come before the connections and the first refresh() and rebuildList(), which use the
    // name field, the buttons and the list layout made here.
    buildFolderBox(column);

    column->addWidget(new TokenLabel(QStringLiteral("Choose the folder on your server where files will be uploaded."),
                                     Palette::textTertiary, Typography::small));

    connect(m_nameField, &QLineEdit::textChanged, this, &ServerFolderPicker::refresh);
    connect(m_create, &QAbstractButton::clicked, this, &ServerFolderPicker::createFolder);
    connect(m_cancelNew, &QAbstractButton::clicked, this, [this] {
        m_newFolderShown = false;
        // Clearing a field that is already empty emits no textChanged, so refresh() is also called
        // directly to hide the row.
        m_nameField->clear();
        refresh();
    });
    connect(m_newFolder, &QAbstractButton::clicked, this, &ServerFolderPicker::showNewFolder);
    connect(m_reload, &QAbstractButton::clicked, this, &ServerFolderPicker::loadRemoteFolder);
    refresh();
    rebuildList();
}

// The box: the new-folder row, the list of folders and the action bar.
void ServerFolderPicker::buildFolderBox(QVBoxLayout* column)
{
    // The folder box
    auto* box = new TintedBox(Palette::surface, Palette::border, 8);
    box->setObjectName(QStringLiteral("folderBox"));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(1, 1, 1, 1);
    boxColumn->setSpacing(0);

    addNewFolderRow(boxColumn);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("folderList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the holder follow the width of the scroll area, so the rows fill the list and need no
    // horizontal scroll bar.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedHeight(kListHeight);
    m_scroll->viewport()->setAutoFillBackground(false);
    scrollStop(m_scroll, QStringLiteral("Server folders"));
    auto* listHolder = new QWidget;
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(4, 4, 4, 4);
    m_list->setSpacing(2);
    m_scroll->setWidget(listHolder);
    listHolder->setAutoFillBackground(false); // after setWidget, which turns it on: the box's fill shows through
    boxColumn->addWidget(m_scroll);

    m_actionDivider = new Divider(Palette::border);
    boxColumn->addWidget(m_actionDivider);
    m_actionBar = new QWidget;
    auto* actions = new QHBoxLayout(m_actionBar);
    actions->setContentsMargins(8, 6, 8, 6);
    m_newFolder = pickerButton(QStringLiteral("plus"), 10, QStringLiteral("New Folder"), Typography::small);
    m_newFolder->setObjectName(QStringLiteral("newFolder"));
    m_newFolder->setPlacement(10, 4, QMargins(2, 2, 2, 2));
    actions->addWidget(m_newFolder);
    actions->addStretch(1);
    m_reload = pickerButton(QStringLiteral("arrow.clockwise"), 10, QString(), Typography::small);
    m_reload->setObjectName(QStringLiteral("reloadFolder"));
    m_reload->setAccessibleName(QStringLiteral("Reload"));
    m_reload->setPlacement(10, 0, QMargins(2, 2, 2, 2));
    setColors(m_reload, Palette::textTertiary, Palette::textTertiary);
    actions->addWidget(m_reload);
    boxColumn->addWidget(m_actionBar);
    column->addWidget(box);
}

// The row that names a new folder, with "Create" and its cancel button.
void ServerFolderPicker::addNewFolderRow(QVBoxLayout* boxColumn)
{
    m_newFolderRow = new TintedBox(Palette::infoSubtle.opacity(0.3), std::nullopt, 0);
    m_newFolderRow->setObjectName(QStringLiteral("newFolderRow"));
    auto* newRow = new QHBoxLayout(m_newFolderRow);
    newRow->setContentsMargins(8, 8, 8, 8);
    newRow->setSpacing(8);
    auto* newSymbol = new SymbolView(QStringLiteral("folder.badge.plus"), 11, Palette::info);
    newSymbol->setFixedWidth(16);
    newRow->addWidget(newSymbol);
    auto* field = new TextField(QStringLiteral("Enter folder name..."),
                                TextField::Look{.fill = Palette::background,
                                                .stroke = Palette::info.opacity(0.4),
                                                .focusStroke = std::nullopt,
                                                .radius = 4,
                                                .insets = {8, 5, 8, 5},
                                                .font = Typography::caption,
                                                .tight = true});
    m_nameField = field->edit();
    m_nameField->setObjectName(QStringLiteral("newFolderName"));
    m_nameField->setAccessibleName(QStringLiteral("Folder name"));
    // The filter catches Return in this field and turns it into createFolder().
    m_nameField->installEventFilter(this);
    newRow->addWidget(field, 1);
    // Takes the place of "Create" and the cancel button while a folder is being created; refresh()
    // swaps them.
    m_createSpinner = new ProgressSpinner(14, Palette::info);
    newRow->addWidget(m_createSpinner);
    m_create = pickerButton(QString(), 0, QStringLiteral("Create"), Typography::small);
    m_create->setObjectName(QStringLiteral("createFolder"));
    m_create->setPlacement(0, 0, QMargins(8, 3, 8, 3));
    m_create->setShape(4, 0, 4);
    setColors(m_create, Palette::onAccent, Palette::onAccent);
    newRow->addWidget(m_create);
    m_cancelNew = pickerButton(QStringLiteral("xmark"), 9, QString(), Typography::small);
    m_cancelNew->setObjectName(QStringLiteral("cancelNewFolder"));
    m_cancelNew->setAccessibleName(QStringLiteral("Cancel new folder"));
    m_cancelNew->setPlacement(9, 0, QMargins(3, 3, 3, 3));
    setColors(m_cancelNew, Palette::textTertiary, Palette::textTertiary);
    newRow->addWidget(m_cancelNew);
    boxColumn->addWidget(m_newFolderRow);
    m_newFolderDivider = new Divider(Palette::border);
    boxColumn->addWidget(m_newFolderDivider);
}

// Adds a slash only where one is missing: "/" and "img" give "/img", "/www" and "img" give
// "/www/img". The name itself isn't checked here.
QString ServerFolderPicker::joined(const QString& folder, const QString& name)
{
    return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + name;
}

// Drops one trailing slash, then cuts at the last slash left. "/www/img/" becomes "/www/img" and
// then "/www"; "/www" has its slash at 0 and gives "/". The root and a path without a slash, such
// as "site", also end at "/", so the result is never empty.
QString ServerFolderPicker::parentOf(const QString& path)
{
    QString text = path;
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash > 0 ? text.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

// Returns the sentence to show, or nullopt for a usable name. Two dots are refused anywhere in the
// name, so "a..b" fails as well as "..". An empty name is left to the caller, which createFolder()
// handles beforehand.
std::optional<QString> ServerFolderPicker::nameProblem(const QString& name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QStringLiteral("..")))
        return kNameProblem;
    // A single dot is refused only as the whole name, since it stands for the folder itself; a
    // name that merely starts with a dot passes this comparison.
    if (name == QStringLiteral(".") || !FTPService::isUsableRemoteName(name))
        return kNameProblem;
    return std::nullopt;
}

// Reads the names from the rows on display, not from m_entries. The parent row isn't included, and
// the result is empty while an error takes the place of the rows.
QStringList ServerFolderPicker::shownFolders() const
{
    QStringList names;
    for (auto* button : m_scroll->widget()->findChildren<ChipButton*>(QStringLiteral("openFolder")))
        names << button->text();
    return names;
}

namespace {

// What a listing brings back. When unknownKey is set, the entries are empty and the caller has to
// ask about the key before trying again.
struct Listing {
    // The folder that was really listed, which can differ from the one asked for after a home
    // lookup or a fallback.
    QString path;
    QList<RemoteEntry> entries;
    std::optional<QString> missingFolder; // the remembered folder the server doesn't have
    std::optional<QString> unknownKey;    // the fingerprint of a server key met for the first time
};

// Takes its arguments by value because the coroutine goes on after the caller's own values are
// gone. An unknown server key comes back as a result, so that list() can ask about it; other
// errors are thrown, except a missing start folder, which leads to the home folder.
QCoro::Task<Listing> listing(QString path, FTPConfig config, bool startUp, bool lookUpHome)
{
    Listing result{path, {}, std::nullopt, std::nullopt};
    try {
        if (lookUpHome) {
            const QString home = co_await FTPService::remoteWorkingDirectory(config);
            // A home of "/" leaves the requested path as it is; a home such as "/home/web"
            // replaces it before the listing.
            if (home != QStringLiteral("/"))
                result.path = home;
        }
        result.entries = co_await FTPService::listRemoteFolder(result.path, config);
        co_return result;
    } catch (const FTPError& error) {
        // Tested before the fallback conditions, so an unknown key is reported for any kind of
        // listing, not just the first.
        if (error.kind() == FTPError::Kind::HostKeyUnknown) {
            result.unknownKey = error.text();
            co_return result;
        }
        // Only a remembered folder falls back to the home folder (the server changed, or the folder is gone).
        if (!startUp || lookUpHome || error.kind() != FTPError::Kind::FolderNotFound)
            throw;
    }
    // The fallback stands after the handler because C++ doesn't allow co_await inside a catch
    // block. If "/old" is missing, missingFolder becomes "/old" and path becomes the home folder.
    // An error from these two requests is no longer caught and goes to the caller.
    result.missingFolder = path;
    result.path = co_await FTPService::remoteWorkingDirectory(config);
    result.entries = co_await FTPService::listRemoteFolder(result.path, config);
    co_return result;
}

} // namespace

// Every request of the picker takes its settings from here: fresh from the caller's function, with
// the host key accepted in this picker written over the one they came with.
FTPConfig ServerFolderPicker::config() const
{
    FTPConfig config = m_config();
    config.acceptedHostKey = m_acceptedHostKey;
    return config;
}

QString ServerFolderPicker::notice() const
{
    // The label keeps its old text when hidden, so visibility decides. isVisibleTo() asks about
    // the label within the picker, which also works while the picker itself isn't on screen.
    return m_notice->isVisibleTo(this) ? m_notice->text() : QString();
}

void ServerFolderPicker::setListHeight(int height)
{
    // Out-of-range heights are pulled to the nearest limit: 60 becomes 90, and 500 becomes 150.
    m_scroll->setFixedHeight(std::clamp(height, kMinListHeight, kListHeight));
}

int ServerFolderPicker::listHeight() const
{
    // A fixed height sets the minimum and the maximum alike, so the maximum gives the value that
    // was set even before the layout has run.
    return m_scroll->maximumHeight();
}

// Only the first call has an effect, and none does after showState(), which marks the picker as
// started.
void ServerFolderPicker::start()
{
    if (m_started)
        return;
    m_started = true;
    const bool lookUpHome = m_lookUpHome && !m_didResolveHome;
    // Noted before the answer arrives. A retry after the key question doesn't depend on it,
    // because list() carries its own lookUpHome value along.
    m_didResolveHome = m_didResolveHome || lookUpHome;
    list(true, lookUpHome);
}

// Lists m_path with no home lookup and no fallback, so a folder that isn't found shows as an error
// instead of moving the user elsewhere.
void ServerFolderPicker::loadRemoteFolder()
{
    list(false, false);
}

// Doesn't check for a listing already under way; navigateInto(), navigateUp() and openTypedPath()
// do that before they change the path.
void ServerFolderPicker::list(bool startUp, bool lookUpHome)
{
    setLoading(true);
    setError(std::nullopt);
    // setLoading() and setError() have just rebuilt the list from the old entries, so it is
    // rebuilt once more after they are cleared. Until the answer comes, at most the disabled
    // parent row is left.
    m_entries.clear();
    rebuildList();
    runGuarded(
        this, listing(m_path, config(), startUp, lookUpHome),
        [this, startUp, lookUpHome](Listing result) {
            if (result.unknownKey) {
                // Loading ends before the question, so the retry starts from a clean state and
                // setLoading(true) takes effect again. The retry keeps both flags, so the home
                // lookup or the fallback still happens.
                setLoading(false);
                askToTrust(*result.unknownKey, [this, startUp, lookUpHome] { list(startUp, lookUpHome); });
                return;
            }
            // The path comes before the entries because setPath() clears m_entries when the path
            // changes; the other way round, the new listing would be lost.
            setPath(result.path);
            m_entries = std::move(result.entries);
            if (result.missingFolder)
                showMissingFolder(*result.missingFolder);
            // Comes last because it rebuilds the list, which by now has the new path and entries
            // to draw, and tells listeners that loading is over.
            setLoading(false);
        },
        [this](const QString& sentence) {
            // The error is stored before loading ends. In the reverse order the list would be
            // drawn as "Empty folder" and loadingChanged sent while the error was still unknown.
            setError(sentence);
            setLoading(false);
        });
}

void ServerFolderPicker::navigateInto(const QString& name)
{
    // While a listing runs, m_path must stay as it is, because its answer will set the path and
    // the entries.
    if (m_loading)
        return;
    m_notice->hide();
    setPath(joined(m_path, name));
    loadRemoteFolder();
}

void ServerFolderPicker::navigateUp()
{
    if (m_loading)
        return;
    m_notice->hide();
    // From the root this gives "/" again, though rebuildList() offers no parent row there.
    setPath(parentOf(m_path));
    loadRemoteFolder();
}

void ServerFolderPicker::showNewFolder()
{
    m_newFolderShown = true;
    m_nameField->clear();
    // The row is shown first, so that the field is visible when it gets the focus.
    refresh();
    m_nameField->setFocus(Qt::OtherFocusReason);
}

// Reached from the "Create" button and from Return in the name field. Return doesn't depend on the
// button being enabled, so the name is checked here again.
void ServerFolderPicker::createFolder()
{
    const QString name = m_nameField->text().trimmed();
    if (name.isEmpty())
        return;
    if (const std::optional<QString> problem = nameProblem(name)) {
        // The sentence appears in the list, where it replaces the folder rows until a new listing
        // or another action clears the error.
        setError(problem);
        return;
    }
    m_creating = true;
    refresh();
    runGuarded(
        this, FTPService::createRemoteFolder(joined(m_path, name), config()),
        [this] {
            m_newFolderShown = false;
            m_nameField->clear();
            m_creating = false;
            refresh();
            // Reads the current folder again so that the new one appears in it; the picker doesn't
            // move into the new folder.
            loadRemoteFolder();
        },
        [this](const QString& sentence) {
            m_creating = false;
            setError(sentence);
        });
}

// Puts the picker into a given state without asking the server. The path is set before the entries
// because setPath() clears them, and loadingChanged is sent even when the flag hasn't changed,
// unlike in setLoading().
void ServerFolderPicker::showState(const QString& path, QList<RemoteEntry> entries, std::optional<QString> error,
                                   bool loading)
{
    m_started = true;
    setPath(path);
    m_entries = std::move(entries);
    m_error = std::move(error);
    m_loading = loading;
    refresh();
    rebuildList();
    Q_EMIT loadingChanged(loading);
}

// The notice stays through a reload; it goes when the user opens another folder, moves up or opens
// a typed path.
void ServerFolderPicker::showMissingFolder(const QString& missingFolder)
{
    m_notice->setText(QString::fromUtf16(u"Your saved folder “") + missingFolder
                      + QString::fromUtf16(u"” wasn’t found on this server, so the list starts at your home folder."));
    m_notice->show();
}

void ServerFolderPicker::setNewFolderName(const QString& name)
{
    // The change of text runs refresh() through textChanged, which updates "Create". The
    // new-folder row itself isn't opened by this.
    m_nameField->setText(name);
}

// Deletes without a question of its own; the rows and the Delete key go through askToDelete()
// instead.
void ServerFolderPicker::deleteFolder(const QString& name)
{
    // Set before setError(), whose rebuild then makes rows with their delete buttons disabled.
    m_deleting = true;
    setError(std::nullopt);
    runGuarded(
        this, FTPService::deleteRemoteFolder(joined(m_path, name), config()),
        [this] {
            // Cleared before the reload, because the rows built from the new listing copy this
            // flag.
            m_deleting = false;
            loadRemoteFolder();
        },
        [this](const QString& sentence) {
            m_deleting = false;
            setError(sentence);
        });
}

void ServerFolderPicker::openTypedPath()
{
    const QString typed = m_pathField->text().trimmed();
    // Blank input and Return during a listing are ignored, leaving the typed text in the field.
    if (m_loading || typed.isEmpty())
        return;
    if (!FTPService::isSendablePath(typed)) {
        setError(kNameProblem);
        return;
    }
    m_notice->hide();
    // Listed even when it is the folder shown: Return reads it again.
    if (typed == m_path)
        loadRemoteFolder();
    else {
        // The path changes before the server answers. If the folder can't be listed, m_path stays
        // at the typed path, with the error shown in the list below it.
        setPath(typed);
        loadRemoteFolder();
    }
}

// Collects the parent row and the folder buttons by their object names, which leaves out the
// delete buttons. Renaming those objects would break the keyboard handling and the Tab order.
QList<QAbstractButton*> ServerFolderPicker::listItems() const
{
    QList<QAbstractButton*> items;
    for (auto* button : m_scroll->widget()->findChildren<QAbstractButton*>()) {
        if (button->objectName() == QLatin1String("parentFolder") || button->objectName() == QLatin1String("openFolder"))
            items << button;
    }
    // In the order they are shown.
    std::stable_sort(items.begin(), items.end(), [this](QAbstractButton* a, QAbstractButton* b) {
        return a->mapTo(m_scroll->widget(), QPoint()).y() < b->mapTo(m_scroll->widget(), QPoint()).y();
    });
    return items;
}

// The other items get ClickFocus, so Tab skips them while a click or setFocus() still reaches
// them. The item should be one of the list, or the list is left without a Tab stop.
void ServerFolderPicker::makeTabStop(QAbstractButton* item)
{
    // The list is one Tab stop: the folder the keyboard was last on; the arrows move between the rest.
    for (QAbstractButton* other : listItems())
        other->setFocusPolicy(other == item ? Qt::StrongFocus : Qt::ClickFocus);
}

// Returns true when the key was one of the four it handles, even if the focus can't move further.
// With five items, Up on item 0 stays at 0 and Down on item 4 stays at 4, and the key still goes
// no further. A button outside the list gives false.
bool ServerFolderPicker::moveInList(QAbstractButton* from, int key)
{
    const QList<QAbstractButton*> items = listItems();
    const qsizetype at = items.indexOf(from);
    if (at < 0 || items.isEmpty())
        return false;
    qsizetype to = at;
    switch (key) {
    case Qt::Key_Up: to = std::max<qsizetype>(at - 1, 0); break;
    case Qt::Key_Down: to = std::min<qsizetype>(at + 1, items.size() - 1); break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = items.size() - 1; break;
    default: return false;
    }
    QAbstractButton* target = items[to];
    makeTabStop(target);
    target->setFocus(Qt::OtherFocusReason);
    // Scrolls just far enough to show the item, with 4 pixels to spare above or below.
    m_scroll->ensureWidgetVisible(target, 0, 4);
    return true;
}

// Serves the path field, the name field and the list items, on which rebuildList() installs it.
// Returning true keeps a key from the widget and whatever is around it; the rest goes on as usual.
bool ServerFolderPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pathField && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            openTypedPath();
            // Consumed, so that Return opens the typed path without also reaching the sheet's
            // default button.
            return true;
        }
    }
    if (auto* item = qobject_cast<QAbstractButton*>(watched); item && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys carry the keypad modifier on macOS, so it has to count as no modifier.
        // Combinations such as Shift+Down are left alone.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (moveInList(item, key->key()))
                return true;
            // The name check leaves out the parent row, which must not be deletable. On a folder
            // row the button's text is the folder's name, as it was given by rebuildList().
            if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)
                && item->objectName() == QLatin1String("openFolder") && !m_loading && !m_deleting) {
                askToDelete(item->text());
                return true;
            }
        }
    }
    // Makes the Tab stop follow the focus when it comes from a click. Buttons that rebuildList()
    // has already taken out aren't in listItems() and are skipped. The event isn't consumed, so
    // the row can still show its delete button.
    if (event->type() == QEvent::FocusIn && qobject_cast<QAbstractButton*>(watched)
        && listItems().contains(static_cast<QAbstractButton*>(watched)))
        makeTabStop(static_cast<QAbstractButton*>(watched));
    // Return in the name field creates the folder; it never reaches the sheet's default button.
    if (watched == m_nameField && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            createFolder();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Does nothing when the flag is unchanged, which spares listeners a repeated signal but also skips
// the rebuild. The signal comes last, when the widgets already show the new state.
void ServerFolderPicker::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    refresh();
    rebuildList();
    Q_EMIT loadingChanged(loading);
}

// Drops the entries, which belong to the old folder, but doesn't redraw the list; the caller has
// to do that, usually by starting a listing.
void ServerFolderPicker::setPath(const QString& path)
{
    if (m_path == path)
        return;
    m_path = path;
    m_entries.clear();
    m_pathField->setText(path);
    Q_EMIT pathChanged(path);
}

// Passing nullopt clears the error. The rebuild is needed because the error line is one of the
// list's own rows.
void ServerFolderPicker::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    rebuildList();
}

// Derives everything from the flags and the name field, so it can be called at any time and
// repeatedly. The folder rows aren't touched; those need rebuildList().
void ServerFolderPicker::refresh()
{
    m_headingSpinner->setVisible(m_loading);
    m_newFolderRow->setVisible(m_newFolderShown);
    m_newFolderDivider->setVisible(m_newFolderShown);
    // The action bar and the new-folder row take turns, so "New Folder" and Reload are out of
    // reach while a name is being entered.
    m_actionDivider->setVisible(!m_newFolderShown);
    m_actionBar->setVisible(!m_newFolderShown);
    m_newFolder->setEnabled(!m_loading);
    m_reload->setEnabled(!m_loading);
    setColors(m_newFolder, Palette::info, Palette::info);
    // Spaces alone don't count as a name, matching the trimming in createFolder().
    const bool hasName = !m_nameField->text().trimmed().isEmpty();
    m_create->setLook({.fill = hasName ? Palette::info : Palette::info.opacity(0.4),
                       .symbol = Palette::onAccent,
                       .text = Palette::onAccent});
    m_create->setEnabled(hasName);
    m_create->setVisible(!m_creating);
    // Hidden along with "Create", since a request that is already running can't be cancelled from
    // here.
    m_cancelNew->setVisible(!m_creating);
    m_createSpinner->setVisible(m_creating);
}

void ServerFolderPicker::rebuildList()
{
    while (QLayoutItem* item = m_list->takeAt(0)) {
        // A row may be the sender of what rebuilds the list: it goes once its signal has returned.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Takes the row out of the holder at once. deleteLater() leaves it alive for a while,
            // and listItems() and shownFolders() would otherwise still find it.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from the widget. The stretch at
        // the end has no widget, so this is all there is to free for it.
        delete item;
    }
    // The parent row is added before the error is looked at, so the user can still move up from a
    // folder that couldn't be listed.
    if (m_path != QStringLiteral("/")) {
        auto* up = pickerButton(QStringLiteral("arrow.turn.up.left"), 10, QStringLiteral(".."), Typography::caption);
        up->setObjectName(QStringLiteral("parentFolder"));
        up->setAccessibleName(QStringLiteral("Parent folder"));
        up->setPlacement(16, 8, QMargins(8, 5, 8, 5));
        const AdaptiveColor tint = m_loading ? Palette::textTertiary : Palette::info;
        setColors(up, tint, tint);
        up->setEnabled(!m_loading);
        connect(up, &QAbstractButton::clicked, this, &ServerFolderPicker::navigateUp);
        m_list->addWidget(up);
    }
    // An error takes precedence over the entries: the folders aren't shown beside it, even if
    // m_entries still holds them.
    if (m_error) {
        auto* line = new ErrorLine(ErrorLine::Look{.symbol = QStringLiteral("exclamationmark.circle"),
                                                   .symbolSize = 10,
                                                   .font = Typography::small,
                                                   .spacing = 6,
                                                   .textColor = Palette::danger.opacity(0.8)});
        line->setObjectName(QStringLiteral("listError"));
        line->setContentsMargins(8, 8, 8, 8);
        line->setText(*m_error);
        line->label()->setObjectName(QStringLiteral("listErrorText"));
        line->label()->setMaximumLines(2);
        m_list->addWidget(line);
    } else if (!m_entries.isEmpty() || m_loading) {
        // While loading with no entries this adds nothing, which keeps "Empty folder" from showing
        // before the answer is in.
        for (const RemoteEntry& entry : m_entries) {
            // Files are left out of the list. A folder that holds nothing but files shows no rows,
            // and no "Empty folder" either, because m_entries isn't empty.
            if (!entry.isDirectory)
                continue;
            // The callbacks need their own copy: the entry is a reference into m_entries, which is
            // cleared as soon as the user moves on.
            const QString name = entry.name;
            m_list->addWidget(new RemoteFolderRow(
                entry, m_loading, m_deleting, [this, name] { navigateInto(name); },
                [this, name] { askToDelete(name); }));
        }
    } else {
        auto* empty = new TokenLabel(QStringLiteral("Empty folder"), Palette::textTertiary, Typography::small);
        empty->setObjectName(QStringLiteral("emptyFolder"));
        empty->setContentsMargins(8, 8, 8, 8);
        m_list->addWidget(empty);
    }
    // Keeps a short list at the top instead of spreading it over the height.
    m_list->addStretch(1);

    // The list comes, for Tab, between the new-folder row and the action bar, as one stop: its first folder.
    const QList<QAbstractButton*> items = listItems();
    QWidget* previous = m_cancelNew;
    // With the parent row and folders a and b, the order becomes cancel button, parent row, a, b,
    // "New Folder". It is set again on each rebuild because the buttons are new, and for the same
    // reason each one needs the event filter installed.
    for (QAbstractButton* item : items) {
        item->installEventFilter(this);
        QWidget::setTabOrder(previous, item);
        previous = item;
    }
    QWidget::setTabOrder(previous, m_newFolder);
    // After a rebuild the Tab stop is back at the top, which is the parent row everywhere but in
    // the root. A list with an error or no folders in the root has no items and no stop.
    if (!items.isEmpty())
        makeTabStop(items.first());
}
