#!/usr/bin/env bash
# Plants one copy of a kit part at a time in a copy of the sources and checks the kit check's verdict: every
# shape the check reads is planted under names and bases of its own, beside near-misses it must let pass.
# Usage: test-check-kit.sh SOURCE_ROOT
set -euo pipefail
root="$1"
check="$root/scripts/check-kit.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
copy="$work/copy"
mkdir -p "$copy/scripts"
cp -r "$root/src" "$copy/"
cp "$root/scripts/kit-allowlist.txt" "$copy/scripts/"

failures=0
# expect VERDICT FILE TEXT [ALLOWLIST-LINE]: "pass" or "fail" expected once TEXT is added to FILE (and the line to
# the allow-list).
expect() {
  local verdict="$1" file="$2" text="$3" allow="${4:-}" got existed=no
  mkdir -p "$(dirname "$copy/$file")"
  [ ! -e "$copy/$file" ] || { existed=yes; cp "$copy/$file" "$work/saved"; }
  cp "$copy/scripts/kit-allowlist.txt" "$work/saved-allowlist"
  printf '%s\n' "$text" >> "$copy/$file"
  [ -z "$allow" ] || printf '%s\n' "$allow" >> "$copy/scripts/kit-allowlist.txt"
  if bash "$check" "$copy" >/dev/null 2>&1; then got=pass; else got=fail; fi
  if [[ $existed == yes ]]; then cp "$work/saved" "$copy/$file"; else rm -f "$copy/$file"; fi
  cp "$work/saved-allowlist" "$copy/scripts/kit-allowlist.txt"
  if [[ "$got" != "$verdict" ]]; then
    echo "expected $verdict, got $got: $file + $text" >&2
    failures=$((failures + 1))
  fi
}

# The sources as they are pass.
expect pass src/app/SidebarRows.cpp ''

# Rounded outlines: drawn, added to a path, built from arcs, or a roundedBox() filled and stroked by hand.
expect pass src/screens/project/TimelineBars.cpp 'void f(QPainter& p) { paintRoundedBox(p, QRectF(0, 0, 8, 8), 4); }'
expect fail src/screens/project/TimelineBars.cpp 'void f(QPainter& p) { p.drawRoundedRect(QRectF(0, 0, 8, 8), 4, 4); }'
expect fail src/app/SidebarRows.cpp 'void f() { QPainterPath shape; shape.addRoundedRect(QRectF(0, 0, 8, 8), 4, 4); }'
expect fail src/sheets/cloud/CloneSheet.cpp 'void f() { QPainterPath p; p.moveTo(4, 0); p.arcTo(QRectF(0, 0, 8, 8), 90, 90); }'
expect fail src/screens/dashboard/DashboardView.cpp 'void f(QPainter& p) { p.fillPath(roundedBox(QRectF(0, 0, 8, 8), 4), Qt::red); }'
expect fail src/sheets/publish/PublishSheet.cpp 'void f(QPainter& p) { const QPainterPath card = roundedBox(QRectF(0, 0, 8, 8), 4);
  p.strokePath(card, QPen(Qt::gray)); }'
expect pass src/sheets/publish/PublishSheet.cpp 'void f(QPainter& p) { QPainterPath lane; lane.lineTo(4, 4); p.strokePath(lane, QPen()); }'
# A rounded box reached through helpers: one returning the path, one filling whatever it is given.
expect fail src/screens/project/TimelineRows.cpp 'QPainterPath pillShape(const QRectF& r) { return roundedBox(r, 6); }
QPainterPath cardShape(const QRectF& r) { return pillShape(r.adjusted(1, 1, -1, -1)); }
void f(QPainter& p) { p.fillPath(cardShape(QRectF(0, 0, 8, 8)), Qt::gray); }'
expect fail src/app/SidebarRows.cpp 'void fillShape(QPainter& p, const QPainterPath& path) { p.fillPath(path, Qt::gray); }
void f(QPainter& p) { fillShape(p, roundedBox(QRectF(0, 0, 8, 8), 4)); }'
expect fail src/app/SidebarRows.cpp 'void f() { QPainterPath leaf; leaf.quadTo(QPointF(4, 0), QPointF(8, 4)); }'
expect pass src/app/SidebarRows.cpp 'void f(QPainter& p) { p.setClipPath(roundedBox(QRectF(0, 0, 8, 8), 4)); }'
expect pass src/design/NewPart.cpp 'void f(QPainter& p) { p.drawRoundedRect(QRectF(0, 0, 8, 8), 4, 4); }'
expect pass src/app/SidebarRows.cpp '// not drawRoundedRect(rect, 4, 4) here'
expect pass src/app/SidebarRows.cpp 'const char* hint = "drawRoundedRect(rect, 4, 4)";'
# A string holding "//" hides nothing after it.
expect fail src/sheets/cloud/CloneSheet.cpp 'void f(QPainter& p) { const QString a = QStringLiteral("https://example.org"); p.drawRoundedRect(QRectF(), 4, 4); }'
# A turning arc: the spinner, under any name and base.
expect fail src/screens/project/TimelineRows.cpp 'class Wheel : public QWidget { void paintEvent(QPaintEvent*) override { QPainter p(this); p.drawArc(rect(), 0, 90 * 16); } };'

# Style sheets: a rounded box or a red text by style sheet.
expect fail src/sheets/review/SuggestChangeSheet.cpp 'void f(QWidget* w) { w->setStyleSheet(QStringLiteral("border-radius: 6px")); }'
expect fail src/screens/settings/SkillPane.cpp 'void f(QLabel* l) { l->setStyleSheet("color: #d70015"); }'

# Red text: a label in the danger colour, by constructor or by palette.
expect fail src/screens/settings/SkillPane.cpp 'void f() { m_error = new TokenLabel(QString(), Palette::danger, Typography::caption); }'
expect fail src/sheets/cloud/BackupSheet.cpp 'void f() { m_saveError = wrappingText(QString(),
    Palette::danger, Typography::caption); }'
expect fail src/screens/dashboard/DashboardView.cpp 'void f() { auto* problemText = new QLabel(); problemText = new QLabel(Palette::danger); }'
expect fail src/sheets/cloud/CloneSheet.cpp 'void f(QLabel* why) { QPalette pal = why->palette(); pal.setColor(QPalette::WindowText, Palette::danger.resolve()); why->setPalette(pal); }'
expect pass src/sheets/review/SuggestedChangeDetailSheet.cpp 'void f() { auto* removed = new TokenLabel(QString(), Palette::danger, Typography::codeSmall); }'
# Red by what is drawn, whatever the name says: the token, a hex colour, a colour by numbers, a pen.
expect fail src/screens/settings/SkillPane.cpp 'void f() { auto* note = new TokenLabel(QString(), Palette::danger, Typography::caption); }'
expect fail src/sheets/cloud/CloneSheet.cpp 'void f() { auto* hint = new TokenLabel(QString(), AdaptiveColor(QColor("#e0433a")), Typography::caption); }'
expect fail src/sheets/cloud/CloneSheet.cpp 'void f(QLabel* why) { QPalette pal; pal.setColor(QPalette::WindowText, QColor(0xd70015)); why->setPalette(pal); }'
expect fail src/screens/dashboard/DashboardView.cpp 'void f(QPainter& p) { p.setPen(QColor(220, 38, 38)); p.drawText(QPointF(), QString()); }'
expect pass src/screens/dashboard/DashboardView.cpp 'void f() { auto* note = new TokenLabel(QString(), AdaptiveColor(QColor("#3a7be0")), Typography::caption); }'
expect pass src/screens/dashboard/DashboardView.cpp 'void f(QPainter& p) { p.setPen(QColor(120, 120, 120)); p.fillRect(QRectF(), Palette::dangerSubtle); }'
expect pass src/screens/settings/SkillPane.cpp 'void f() { m_error = new ErrorLine(); }'

# Buttons that paint themselves: a switch, a segment or a button under any name, declared and painted in one
# file or apart.
expect fail src/sheets/branches/BranchSheetParts.h 'class Toggle : public QAbstractButton { void paintEvent(QPaintEvent*) override; };'
expect fail src/screens/settings/SettingsControls.h 'class Flip final : public QCheckBox { protected: void paintEvent(QPaintEvent*) override {} };'
expect fail src/screens/settings/SettingsControls.cpp 'class Knob : public QPushButton
{
public:
    void paintEvent(QPaintEvent*) override {}
};'
expect fail src/sheets/branches/TryIdeaSheet.cpp 'void SwitchButtonOfOwn::paintEvent(QPaintEvent*) {}
class SwitchButtonOfOwn : public QToolButton { void paintEvent(QPaintEvent*) override; };'
expect pass src/screens/project/TimelineView.cpp 'class PlainClick : public QAbstractButton { void mousePressEvent(QMouseEvent*) override {} };'
# A plain widget that paints itself and is clicked is a button by another base, in one file or apart.
expect fail src/screens/dashboard/DashboardView.cpp 'class Tile : public QWidget {
    Q_OBJECT
Q_SIGNALS:
    void clicked();
protected:
    void paintEvent(QPaintEvent*) override { QPainter p(this); p.fillRect(rect(), Qt::gray); }
    void mouseReleaseEvent(QMouseEvent*) override { Q_EMIT clicked(); }
};'
expect fail src/sheets/cloud/CloneSheet.cpp 'class Chooser : public QFrame { void keyPressEvent(QKeyEvent*) override { emit activated(1); } void paintEvent(QPaintEvent*) override; };'
# A handle dragged by the mouse and a painted veil are not buttons.
expect pass src/screens/dashboard/DashboardView.cpp 'class Grip : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {}
    void mousePressEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
};'
expect pass src/design/Switches.h 'class Toggle : public QAbstractButton { void paintEvent(QPaintEvent*) override {} };'
expect pass src/sheets/branches/TryIdeaSheet.cpp 'class Knob2 : public QAbstractButton { void paintEvent(QPaintEvent*) override {} };' \
  'src/sheets/branches/TryIdeaSheet.cpp painted-button 1  a test entry'
# An allowed file takes no further copy of its shape.
expect fail src/screens/settings/SettingsControls.cpp 'void f() { auto* field = new QLineEdit; }'

# Stock parts.
expect fail src/sheets/snapshot/GoBackSheet.cpp 'void f() { QMessageBox::warning(nullptr, QString(), QString()); }'
expect fail src/sheets/review/SuggestChangeSheet.cpp 'void f() { auto* box = new QComboBox(); }'
expect fail src/screens/settings/SettingsControls.h '#include <QComboBox>'
expect pass src/screens/settings/SettingsControls.cpp '// a QComboBox would look stock here'
expect pass src/design/Picker.cpp 'void f() { QComboBox box; }'

# Text fields of its own.
expect fail src/sheets/cloud/ShareProjectSheet.cpp 'void f() { auto* field = new QLineEdit; }'
expect fail src/sheets/cloud/CloneSheet.cpp 'void f() { auto field = std::make_unique<QPlainTextEdit>(); }'
expect fail src/screens/dashboard/DashboardView.cpp 'struct Form {
    QTextEdit notes;
};'
expect fail src/sheets/cloud/CloneSheet.cpp 'class BoxedField : public QLineEdit { void paintEvent(QPaintEvent*) override { QLineEdit::paintEvent(nullptr); } };'
expect pass src/sheets/cloud/CloneSheet.cpp 'void f(TextField* t) { QObject::connect(t->edit(), &QLineEdit::textChanged, [] {}); QLineEdit* e = t->edit(); (void)e; }'

# Button rows of its own.
expect fail src/sheets/review/SuggestedChangeSheet.cpp 'void f(QHBoxLayout* row) {
    row->addStretch();
    auto* decline = new StyledButton(QStringLiteral("Decline"));
    row->addWidget(decline);
    row->addWidget(m_acceptButton);
}'
expect pass src/sheets/review/SuggestedChangeSheet.cpp 'void f(QHBoxLayout* row) { row->addStretch(); row->addWidget(m_count); row->addWidget(m_acceptButton); }'
# Buttons made by a helper, held in names that say nothing of buttons or added as they are made.
expect fail src/sheets/review/SuggestedChangeSheet.cpp 'StyledButton* action(const QString& text) { return new StyledButton(ButtonStyle::primary, text); }
void f(QHBoxLayout* row) {
    auto* later = action(QStringLiteral("Later"));
    row->addStretch();
    row->addWidget(later);
    row->addWidget(action(QStringLiteral("Now")));
}'
expect fail src/screens/settings/SkillPane.cpp 'void f(QHBoxLayout* row, PlainButton* left, PlainButton* right) { row->addStretch(1); row->addWidget(left); row->addWidget(right); }'
expect pass src/screens/settings/SkillPane.cpp 'void f(QHBoxLayout* row, QLabel* left, PlainButton* right) { row->addStretch(1); row->addWidget(left); row->addWidget(right); }'

# An allow-list line that allows nothing fails: the list holds only what is there.
expect fail src/app/SidebarRows.cpp '' 'src/app/Gone.cpp text-field 1  gone'

if ((failures > 0)); then
  exit 1
fi
echo "the kit check catches every planted copy"
