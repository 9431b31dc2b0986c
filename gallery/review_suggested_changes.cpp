// The open suggested changes on the project screen and the sheet of one of them, in their states.
#include "Gallery.h"
#include "design/Alert.h"

#include "design/AppContext.h"
#include "projects/AppSettings.h"
#include "services/GitHubService.h"
#include "screens/project/SuggestedChangesView.h"
#include "sheets/review/SuggestedChangeDetailSheet.h"
#include "sheets/review/SuggestedChangeFlow.h"

#include <QDateTime>
#include <QUuid>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace {

// A host that turns every merge down the way GitHub's client reports a change it can't take in.
class RefusingHost : public PullRequestProviding {
public:
    // Accepting is the only thing tried on this host, so the calls other than merging simply
    // finish, with empty results where one is due.
    QCoro::Task<QList<PullRequest>> fetchOpenPullRequests() const override { co_return {}; }
    QCoro::Task<QStringList> fetchBranches() const override { co_return {}; }
    QCoro::Task<PullRequest> createPullRequest(QString, QString, QString, QString) const override { co_return {}; }
    QCoro::Task<void> mergePullRequest(int) const override
    {
        // Inside a coroutine the exception is kept in the task and comes out where the task is
        // awaited, as it would after a real request. The sentence is GitHubService's own, so the
        // page follows its wording.
        throw GitHubError::apiError(GitHubService::notMergeableSentence);
        // Never reached, but it is what makes this function a coroutine. Without it the exception
        // would leave the call itself, before there is a task to await.
        co_return;
    }
    QCoro::Task<void> closePullRequest(int) const override { co_return; }
};

// The sentence accepting shows when the host refuses, made by the accepting step itself.
QString refusedAcceptance()
{
    // Only the number and the host are filled in; the other fields keep their defaults.
    AcceptChange::Job job;
    job.change.number = 12;
    job.provider = std::make_shared<RefusingHost>();
    // Blocks until the step has finished. If it reported no error, the result is a null string.
    return QCoro::waitFor(AcceptChange::run(job)).errorMessage.value_or(QString());
}

// The sample the other builders start from: the list pages replace its number, title, author and
// time, and the page without notes clears its body.
PullRequest menuChange()
{
    PullRequest pr;
    pr.number = 12;
    pr.title = QStringLiteral("New seasonal menu with prices for the spring bakes");
    pr.body = QStringLiteral("I added the spring menu and moved the old one to the archive. The prices are the ones "
                             "Sam sent on Monday.");
    pr.authorLogin = QStringLiteral("sam-oven");
    pr.branchName = QStringLiteral("sam/spring-menu");
    pr.baseBranch = QStringLiteral("main");
    // Three hours back from now, in UTC, so the age shown doesn't depend on the day the page is
    // drawn.
    pr.createdAt = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    return pr;
}

QList<PRFile> menuFiles()
{
    // The numbers are lines added and removed, 96 and 36 in total. The renamed file and the
    // picture have none of either, and the picture's long path tests how a row copes with a name
    // that is hard to fit.
    return {{QStringLiteral("menu/spring.html"), QStringLiteral("added"), 84, 0},
            {QStringLiteral("menu/index.html"), QStringLiteral("modified"), 12, 5},
            {QStringLiteral("menu/winter.html"), QStringLiteral("renamed"), 0, 0},
            {QStringLiteral("assets/images/seasonal/spring/cinnamon-buns-with-cardamom-and-orange-glaze-large.jpg"),
             QStringLiteral("added"), 0, 0},
            {QStringLiteral("menu/old-prices.txt"), QStringLiteral("removed"), 0, 31}};
}

SuggestedChangeDetailSheet* detailSheet(const GalleryContext& c, bool withKey, const PullRequest& change = menuChange())
{
    // Written on each call, with or without a key, because the settings outlive the sheet and a
    // key from an earlier page would otherwise still be there.
    c.settings->setApiKey(withKey ? QStringLiteral("sk-gallery") : QString());
    const Project project =
        Gallery::bakeryWebsite({}, QStringLiteral("https://github.com/ann-baker/bakery-website.git"));
    auto* sheet = new SuggestedChangeDetailSheet(Gallery::settingsContext(c), project, change, {});
    // Plain widget flags in place of window ones, so the sheet can be drawn as an ordinary page.
    sheet->setWindowFlags(Qt::Widget);
    return sheet;
}

// Tells the same story as menuFiles (a page added, the winter menu renamed, the price list
// removed), so change the two together.
const QString kSummary = QStringLiteral("Adds a spring menu page with new prices, renames the winter menu and "
                                        "removes the old price list.");

} // namespace

VK_GALLERY_PAGE("sheet-suggested-change-loading", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailSheet(c, true);
    sheet->showLoadingFiles();
    return sheet;
});
VK_GALLERY_PAGE("sheet-suggested-change-summarizing", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailSheet(c, true);
    sheet->showFiles(menuFiles());
    // True with no text stands for a summary still being written; the finished pages pass false
    // with the text.
    sheet->showSummary(true, std::nullopt);
    return sheet;
});
VK_GALLERY_PAGE("sheet-suggested-change", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailSheet(c, true);
    sheet->showFiles(menuFiles());
    sheet->showSummary(false, kSummary);
    return sheet;
});
VK_GALLERY_PAGE("sheet-suggested-change-no-key-no-notes", [](const GalleryContext& c) -> QWidget* {
    PullRequest change = menuChange();
    // Takes the value out of the optional altogether, which is a different case from notes that
    // are present but blank.
    change.body.reset();
    auto* sheet = detailSheet(c, false, change);
    sheet->showFiles(menuFiles());
    return sheet;
});
VK_GALLERY_PAGE("sheet-suggested-change-files-failed", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailSheet(c, false);
    // Takes the place of showFiles, so this sheet never receives a list.
    sheet->showFilesError(QStringLiteral("GitHub is temporarily unavailable. Please try again later."));
    return sheet;
});
VK_GALLERY_PAGE("sheet-suggested-change-no-files", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailSheet(c, false);
    // An empty list is still an answer, unlike the loading page, where no list has been handed
    // over.
    sheet->showFiles({});
    return sheet;
});
VK_GALLERY_PAGE("sheet-suggested-change-switching", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailSheet(c, true);
    sheet->showFiles(menuFiles());
    sheet->showSummary(false, kSummary);
    // Set last, on a sheet that already has its files and summary. This page and the next two
    // differ only in the action passed.
    sheet->setRunningAction(SuggestedChangeDetailSheet::Action::tryingOut);
    return sheet;
});
VK_GALLERY_PAGE("sheet-suggested-change-accepting", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailSheet(c, true);
    sheet->showFiles(menuFiles());
    sheet->showSummary(false, kSummary);
    sheet->setRunningAction(SuggestedChangeDetailSheet::Action::accepting);
    return sheet;
});
VK_GALLERY_PAGE("sheet-suggested-change-declining", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailSheet(c, true);
    sheet->showFiles(menuFiles());
    sheet->showSummary(false, kSummary);
    sheet->setRunningAction(SuggestedChangeDetailSheet::Action::declining);
    return sheet;
});
VK_GALLERY_PAGE("alert-suggested-change-decline", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailSheet(c, true);
    sheet->showFiles(menuFiles());
    sheet->showSummary(false, kSummary);
    // The alert comes from the sheet itself, so the question is worded as it would be in use.
    Alert* alert = sheet->confirmDecline();
    // The question drawn as the page; the sheet behind it goes with it.
    alert->setParent(nullptr);
    alert->setWindowFlags(Qt::Widget);
    // Hidden so only the question is drawn. The alert has already been detached above, so the
    // sheet can become its child without the two ending up as each other's parent.
    sheet->hide();
    // Qt::Window keeps the sheet a window of its own, outside the alert's area, while the alert as
    // its parent still deletes it.
    sheet->setParent(alert, Qt::Window);
    return alert;
});
VK_GALLERY_PAGE("sheet-suggested-change-messages", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailSheet(c, true);
    sheet->showFiles(menuFiles());
    sheet->showSummary(false, kSummary);
    // Shows a success and a refusal together. Both sentences come from the steps that produce
    // them, and the refusal is made by running the accepting step against RefusingHost.
    sheet->showMessages(TryOutChange::successSentence(QStringLiteral("sam/spring-menu")), refusedAcceptance());
    return sheet;
});

// ---- the list on the project screen

namespace {

QWidget* listPage(int count, bool link)
{
    auto* page = new QWidget;
    // A minimum and not a fixed width, so the page can grow with its contents.
    page->setMinimumWidth(760);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(28, 8, 28, 8);
    auto* list = new SuggestedChangesView;
    const QStringList titles{QStringLiteral("New seasonal menu with prices for the spring bakes"),
                             QStringLiteral("Fix the opening hours on the contact page"),
                             QStringLiteral("A much longer title that goes on and on about the gluten-free options "
                                            "and every allergen we list on the order form")};
    QList<PullRequest> changes;
    for (int i = 0; i < count; ++i) {
        PullRequest pr = menuChange();
        pr.number = 12 + i;
        // The remainder keeps the index inside the list: three changes use each title once, and a
        // fourth would start again with the first.
        pr.title = titles.at(i % titles.size());
        pr.authorLogin = i % 2 ? QStringLiteral("corner-cafe-design") : QStringLiteral("sam-oven");
        // Each change is an hour and a half older than the one before: 5400, 10,800 and 16,200
        // seconds for the first three. Adding 1 keeps the first from being dated now.
        pr.createdAt = QDateTime::currentDateTimeUtc().addSecs(-(i + 1) * 5400);
        changes << pr;
    }
    list->setPullRequests(changes);
    list->setSuggestLinkShown(link);
    layout->addWidget(list);
    return page;
}

} // namespace

VK_GALLERY_PAGE("project-suggested-changes-with-link", [](const GalleryContext&) -> QWidget* { return listPage(3, true); });
VK_GALLERY_PAGE("project-suggested-changes-one-without-link", [](const GalleryContext&) -> QWidget* { return listPage(1, false); });
