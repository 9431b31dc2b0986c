/*
 * Runs a paged welcome tour in a non-modal sheet. A static list describes the pages, and
 * showPage() builds a fresh widget tree for the requested one, retires the previous tree and
 * brings the buttons, counter and dots into step with it. Two motion values slide and fade the
 * incoming page through callbacks that act on the current page. The constructor has to create
 * these values and all the controls before it shows page 0. The forward button moves on until the
 * last page, where it records that the tour was seen and accepts the sheet.
 */
#include "screens/dashboard/WelcomeSheet.h"

#include "design/StyledButton.h"
#include "design/Icons.h"
#include "design/Motion.h"
#include "design/RoundedBox.h"
#include "design/SheetFrame.h"
#include "projects/AppSettings.h"
#include "design/MotionValue.h"
#include "design/TokenLabel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Drives both the slide and the fade of an incoming page, so the two run with the same timing. The
// dots have their own token below.
constexpr MotionToken pageMotion{MotionToken::Kind::easeInOut, 0.25};
constexpr MotionToken dotMotion{MotionToken::Kind::spring, 0.35};

// The 56-point header icon: the product logo, or a symbol on a tile.
class PageIcon : public QWidget {
public:
    PageIcon(const WelcomeSheet::Page& page, QWidget* parent) : QWidget(parent), m_page(page)
    {
        setObjectName(page.useLogo ? QStringLiteral("welcomeLogo") : QStringLiteral("welcomeIcon"));
        setFixedSize(56, 56);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The logo takes precedence: when useLogo is set, the page's symbol and its two colours
        // are not drawn.
        if (m_page.useLogo) {
            QIcon(QStringLiteral(":/vimbokelve/art/VimboKelveLogo.svg")).paint(&painter, rect());
            return;
        }
        QPainterPath path = roundedBox(QRectF(rect()), 16);
        painter.fillPath(path, m_page.iconBg.in(this));
        // The 26-point symbol is centred by hand in the fixed 56-point tile: 15 + 26 + 15.
        Icons::paint(painter, QRectF(15, 15, 26, 26), m_page.icon, m_page.iconColor.in(this));
    }

private:
    WelcomeSheet::Page m_page;
};

// A tip's symbol in a 28-point circle of the accent tint.
class TipIcon : public QWidget {
public:
    TipIcon(const QString& symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::accentSubtle.in(this));
        painter.drawEllipse(rect());
        // 7.5 + 13 + 7.5 fills the 28-point circle, which keeps the symbol centred.
        Icons::paint(painter, QRectF(7.5, 7.5, 13, 13), m_symbol, Palette::accent.in(this));
    }

private:
    QString m_symbol;
};

// The page indicator: one capsule per page, the current one 24 points wide in the accent.
class PageDots : public QWidget {
public:
    PageDots(int count, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("welcomeDots"));
        for (int i = 0; i < count; ++i)
            m_widths.append(new MotionValue(i == 0 ? 24 : 8, [this] { update(); }, this));
        setFixedHeight(8);
        // This is the width of the row at rest, with one wide capsule and a gap of 6 between
        // neighbours. Four pages give 24 + 3 * 14 = 66. The sizes 24, 8 and 6 recur in
        // setCurrent() and paintEvent() and must be changed together.
        setFixedWidth(24 + (count - 1) * (8 + 6));
        m_current = 0;
    }
    // The colour moves to the new capsule at once, as paintEvent() compares with m_current, while
    // the widths follow by animation unless motion is reduced.
    void setCurrent(int index)
    {
        m_current = index;
        for (int i = 0; i < m_widths.size(); ++i) {
            const qreal target = i == index ? 24 : 8;
            if (Motion::reduceMotion())
                m_widths[i]->jumpTo(target);
            else
                m_widths[i]->animateTo(target, dotMotion);
        }
        update();
    }
    // These are the widths at this moment, not the targets, so during a change they can lie
    // between 8 and 24.
    QList<qreal> widths() const
    {
        QList<qreal> list;
        for (const MotionValue* width : m_widths)
            list << width->value();
        return list;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        qreal x = 0;
        for (int i = 0; i < m_widths.size(); ++i) {
            const qreal w = m_widths[i]->value();
            painter.setBrush((i == m_current ? Palette::accent : Palette::border).in(this));
            paintRoundedBox(painter, QRectF(x, 0, w, 8), 4);
            // The next capsule starts after the current animated width, so the gap stays 6 while
            // its neighbours grow and shrink.
            x += w + 6;
        }
    }

private:
    QList<MotionValue*> m_widths;
    int m_current;
};

// Returns a page that is neither placed nor shown: it is a child of parent without a layout around
// it, so the caller has to set its geometry and call show(). The object names are the same on
// every page, and welcomeTip is used for each tip, so a search by name can find several widgets.
QWidget* buildPage(const WelcomeSheet::Page& page, QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("welcomePage"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(36, 36, 36, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setSpacing(14);
    header->addWidget(new PageIcon(page, view), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(3);
    auto* title = new TokenLabel(page.title, Palette::textPrimary, Typography::title, view);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    titles->addWidget(title);
    auto* subtitle = new TokenLabel(page.subtitle, Palette::textTertiary, Typography::body, view);
    subtitle->setObjectName(QStringLiteral("welcomeSubtitle"));
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(24);

    auto* body = wrappingText(page.body, Palette::textSecondary, Typography::bodyLarge, view);
    body->setObjectName(QStringLiteral("welcomeBody"));
    body->setExtraLineSpacing(4);
    column->addWidget(body);
    column->addSpacing(28);

    auto* tips = new QVBoxLayout();
    tips->setSpacing(14);
    for (const WelcomeSheet::Tip& tip : page.tips) {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        row->addWidget(new TipIcon(tip.icon, view), 0, Qt::AlignTop);
        auto* textColumn = new QVBoxLayout();
        // Circle and text are both aligned to the top. The margin of 4 lowers the text so that its
        // first line sits beside the 28-point circle and not at its upper edge.
        textColumn->setContentsMargins(0, 4, 0, 0);
        auto* text = wrappingText(tip.text, Palette::textSecondary, Typography::body, view);
        text->setObjectName(QStringLiteral("welcomeTip"));
        text->setExtraLineSpacing(3);
        textColumn->addWidget(text);
        row->addLayout(textColumn, 1);
        tips->addLayout(row);
    }
    column->addLayout(tips);
    // Takes the height left over, so a page with little text keeps its content at the top instead
    // of spreading it out.
    column->addStretch(1);
    return view;
}

// The page area: shows one page over its whole size, displaced while a page comes in.
class PageArea : public QWidget {
public:
    using QWidget::QWidget;
    // Must be set before the first resize, because resizeEvent() calls it without a check and an
    // empty std::function throws.
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent*) override { onResize(); }
};

} // namespace

// The list is built on the first call and lives until the program ends, so references into it stay
// valid. Its length sets the number of dots, the counter and the point where the tour ends, so
// those follow when a page is added. Fields are given by position: two neighbouring texts in the
// wrong order would still compile.
const QList<WelcomeSheet::Page>& WelcomeSheet::pages()
{
    static const QList<Page> list = {
        {QStringLiteral("books.vertical.fill"), Palette::accent, Palette::accentSubtle, true,
         QStringLiteral("Welcome to VimboKelve"), QStringLiteral("Your friendly project safety net"),
         QStringLiteral("VimboKelve saves snapshots of your project so you can always go back if something breaks. "
                        "Think of it like an undo button for your entire project."),
         {{QStringLiteral("checkmark.shield"),
           QStringLiteral("Your files stay on your computer. Nothing is shared unless you choose to.")},
          {QStringLiteral("text.bubble"), QStringLiteral("Everything is in plain English. No developer jargon required.")}}},
        {QStringLiteral("square.and.arrow.down.fill"), Palette::info, Palette::infoSubtle, false,
         QStringLiteral("Kelve your work"), QStringLiteral("Save a snapshot any time"),
         QStringLiteral("When you reach a good stopping point, tap \"Kelve it\" to save a snapshot. VimboKelve will "
                        "describe what changed so you can find it later."),
         {{QStringLiteral("sparkles"),
           QStringLiteral("Add an AI key in Settings for automatic plain-English descriptions of your changes.")},
          {QStringLiteral("clock.arrow.circlepath"),
           QStringLiteral("Browse your Timeline to see every snapshot and restore any version in one click.")}}},
        {QStringLiteral("cloud.fill"), Palette::idea, Palette::ideaSubtle, false, QStringLiteral("Keep it safe in the cloud"),
         QStringLiteral("Share to the cloud with one tap"),
         QStringLiteral("Connect your GitHub account in Settings, then tap \"Share\" to save your project online and "
                        "let teammates get it. Your projects are private by default."),
         {{QStringLiteral("person.2"), QStringLiteral("Invite people to work on your project with you.")},
          {QStringLiteral("arrow.triangle.2.circlepath"),
           QStringLiteral("VimboKelve will let you know when someone else has made changes.")}}},
        {QStringLiteral("graduationcap.fill"), Palette::success, Palette::successSubtle, false,
         QStringLiteral("You will grow with it"), QStringLiteral("VimboKelve adapts as you learn"),
         QStringLiteral("VimboKelve starts with friendly language. As you get comfortable, it will gently introduce "
                        "the real terminology so you naturally pick up the skills."),
         {{QStringLiteral("arrow.right"), QStringLiteral("\"Kelve it\" gradually becomes \"Commit\" as you build confidence.")},
          {QStringLiteral("gearshape"), QStringLiteral("You can change your terminology level any time in Settings.")}}},
    };
    return list;
}

WelcomeSheet::WelcomeSheet(AppSettings* settings, QWidget* parent)
    : SheetFrame(sheetSize, parent), m_settings(settings)
{
    setObjectName(QStringLiteral("welcomeSheet"));
    setWindowTitle(QStringLiteral("Welcome to VimboKelve"));
    // The tour leaves the window free: its close button, quitting and the sidebar work while it is shown, and
    // it goes when the window goes.
    setWindowModality(Qt::NonModal);
    // The parent may be a widget deep inside a window, so the filter goes on the top-level window
    // above it. eventFilter() waits for that window's hide event. Without a parent there is
    // nothing to follow.
    if (parent)
        parent->window()->installEventFilter(this);
    QVBoxLayout* column = this->column();
    column->setContentsMargins(0, 0, 0, 28);

    auto* area = new PageArea(this);
    m_pageArea = area;
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Pages are placed by hand, not by a layout, which would undo the sideways displacement. The
    // function reads m_pageOffset, which is created only afterwards; the null check covers that
    // time, as m_page stays null until showPage(0).
    area->onResize = [this] {
        if (!m_page.isNull())
            m_page->setGeometry(m_pageArea->rect().translated(qRound(m_pageOffset->value()), 0));
    };
    // The value gets a copy of the same function, so a step of the slide and a resize both place
    // the page by the same rule. A resize in the middle of a slide keeps the current displacement.
    m_pageOffset = new MotionValue(0, area->onResize, this);
    // Passes the fade on to the effect of the current page. The first page, and pages under
    // reduced motion, come in without an effect, and then there is nothing to do.
    m_pageOpacity = new MotionValue(1, [this] {
        if (m_pageEffect.isNull())
            return;
        m_pageEffect->setOpacity(m_pageOpacity->value());
        // Once the page is practically opaque the effect is removed, so that it no longer paints
        // through an offscreen image. setGraphicsEffect(nullptr) deletes the effect, so the
        // opacity has to be set before this and later calls stop at the null check above.
        if (m_pageOpacity->value() >= 0.999 && !m_page.isNull())
            m_page->setGraphicsEffect(nullptr);
    }, this);
    column->addWidget(area, 1);

    m_dots = new PageDots(int(pages().size()), this);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(36, 0, 36, 0);
    row->setSpacing(12);
    m_back = new StyledButton(ButtonStyle::secondary, QStringLiteral("Back"), this);
    m_back->setObjectName(QStringLiteral("welcomeBack"));
    row->addWidget(m_back);
    row->addStretch(1);
    m_counter = new TokenLabel(QString(), Palette::textTertiary, Typography::caption, this);
    m_counter->setObjectName(QStringLiteral("welcomeCounter"));
    row->addWidget(m_counter);
    row->addStretch(1);
    m_forward = new StyledButton(ButtonStyle::primary, QStringLiteral("Next"), this);
    m_forward->setObjectName(QStringLiteral("welcomeNext"));
    row->addWidget(m_forward);
    column->addLayout(row);

    connect(m_back, &QAbstractButton::clicked, this, &WelcomeSheet::back);
    // One connection serves both labels of the button, because the page is looked up at the time
    // of the click. With four pages, indexes 0 to 2 go on and index 3 finishes.
    connect(m_forward, &QAbstractButton::clicked, this, [this] {
        if (m_currentPage < pages().size() - 1)
            next();
        else
            finish();
    });
    // Has to follow the creation of the dots, both buttons, the counter and the two motion values,
    // since showPage() uses them all.
    showPage(0);
    // showPage() moves the focus only in a visible sheet, and this one is not shown yet, so the
    // first focus is requested here.
    m_forward->setFocus();
}

// m_currentPage counts from 0, so the first of four pages reads "1 of 4". showPage() must update
// the index before it asks for this text.
QString WelcomeSheet::counterText() const
{
    return QStringLiteral("%1 of %2").arg(m_currentPage + 1).arg(pages().size());
}

QList<qreal> WelcomeSheet::dotWidths() const
{
    // The cast holds because the constructor creates m_dots as a PageDots. At rest on the second
    // of four pages the result is 8, 24, 8, 8.
    return static_cast<PageDots*>(m_dots)->widths();
}

// Does nothing on the last page; only the forward button's handler turns that case into finish().
void WelcomeSheet::next()
{
    if (m_currentPage < pages().size() - 1)
        showPage(m_currentPage + 1);
}

void WelcomeSheet::back()
{
    if (m_currentPage > 0)
        showPage(m_currentPage - 1);
}

// The flag is set before accept(), so code that reacts to the acceptance already reads the tour as
// seen. The settings may be gone by then, in which case the sheet still closes.
void WelcomeSheet::finish()
{
    if (!m_settings.isNull())
        m_settings->setHasSeenOnboarding(true);
    accept();
}

// The index must lie within pages(), as it is used without a check here; next() and back() stay
// inside that range.
void WelcomeSheet::showPage(int index)
{
    const bool first = m_page.isNull();
    m_currentPage = index;
    if (!m_page.isNull()) {
        // Deletion waits for the event loop, so the old page is still a child of the area while
        // the new one is built. Hiding it first keeps the two from being seen together.
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = buildPage(pages()[index], m_pageArea);
    if (first || Motion::reduceMotion()) {
        m_pageOffset->jumpTo(0);
        m_pageOpacity->jumpTo(1);
    } else {
        // The page comes in from the right, fading in, whichever way the tour moves.
        m_pageEffect = new QGraphicsOpacityEffect(m_page);
        // The effect must be in place before the opacity jumps to 0, because the callback passes
        // the value to m_pageEffect. A new QGraphicsOpacityEffect starts at 0.7, so the page would
        // otherwise flash up half visible.
        m_page->setGraphicsEffect(m_pageEffect);
        // Both values jump to their start before they animate, so a change during a running
        // transition begins again from 30 points and full transparency.
        m_pageOffset->jumpTo(30);
        m_pageOpacity->jumpTo(0);
        m_pageOffset->animateTo(0, pageMotion);
        m_pageOpacity->animateTo(1, pageMotion);
    }
    // The offset may not have changed, as on the first page, where it was 0 already, so the
    // placing is not left to its callback. If the area has no final size yet, its next resize
    // places the page again.
    m_page->setGeometry(m_pageArea->rect().translated(qRound(m_pageOffset->value()), 0));
    m_page->show();

    const bool last = index == pages().size() - 1;
    m_back->setVisible(index > 0);
    const QString forward = last ? QStringLiteral("Get started") : QStringLiteral("Next");
    m_forward->setText(forward);
    // The object name follows the role of the button, so a lookup by name has to expect
    // welcomeGetStarted on the last page and welcomeNext on the others.
    m_forward->setObjectName(last ? QStringLiteral("welcomeGetStarted") : QStringLiteral("welcomeNext"));
    // The two labels differ in length, so the row has to measure the button again.
    m_forward->updateGeometry();
    m_counter->setText(counterText());
    static_cast<PageDots*>(m_dots)->setCurrent(index);
    // Returning to the first page hides the back button, which may have had the focus. With the
    // focus on the forward button after every change, Return continues the tour.
    if (isVisible())
        m_forward->setFocus();
}

// The window is compared because the base class also receives its events here. The result comes
// from the base class, so closing the sheet doesn't swallow the window's hide event.
bool WelcomeSheet::eventFilter(QObject* watched, QEvent* event)
{
    // A minimised window hides on its own (spontaneously); a closed one is hidden by the application.
    if (event->type() == QEvent::Hide && !event->spontaneous() && parentWidget() && watched == parentWidget()->window())
        close();
    return SheetFrame::eventFilter(watched, event);
}

// Return and Enter click the focused button if it is visible and the forward button otherwise, so
// Return on Back goes back.
void WelcomeSheet::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries KeypadModifier and counts as plain. Combinations such as
    // Ctrl+Return go to the base class.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        QWidget* focus = focusWidget();
        if (auto* button = qobject_cast<QAbstractButton*>(focus); button && button->isVisible())
            button->click();
        else
            m_forward->click();
        // The base class doesn't see a handled key, so one press can't trigger a second action
        // there.
        return;
    }
    SheetFrame::keyPressEvent(event);
}
