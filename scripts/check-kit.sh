#!/usr/bin/env bash
# Fails when a file outside src/design builds a part of the interface kit again. It reads shapes, not names:
#   rounded    paints a rounded or curved outline (drawRoundedRect, addRoundedRect, arcTo, drawArc, drawChord,
#              drawPie, quadTo, cubicTo) or uses the kit's roundedBox() path at all, directly or through a helper
#              (only a clip may take it): paintRoundedBox or TintedBox draw boxes, ProgressSpinner turns
#   stylesheet sets a style sheet: the kit's tokens and painted parts set every look
#   red-text   a label or text coloured red, whatever its name: the danger colour or a red literal ("#ef4444",
#              QColor(239, 68, 68), 0xef4444, Qt::red) in a label's making, a setColor, setPen or
#              setForeground (a diff's code font may be red): ErrorLine
#   painted-button  a class of its own that paints and is clicked: a button base (a switch, a spinner, a button
#              by another name) or any base with a mouse or key handler and a clicked-like signal:
#              StyledButton, PlainButton, SymbolButton, ChipButton, VimboToggle
#   message-box     QMessageBox: Alert
#   text-field      a QLineEdit, QTextEdit or QPlainTextEdit of its own, made or derived from: TextField, NoteField
#   button-row      a stretch followed by buttons in one layout, the buttons made in place, held in a button-typed
#              name or returned by a helper: SheetFrame::addButtonRow, addCancelRow, buttonRow
#   combo-box       a stock combo box: Picker
# A use the kit cannot serve is named in scripts/kit-allowlist.txt as "path shape count  reason": that many places of
# the shape in that file pass, one more fails, and a line allowing more than there are fails too.
# Usage: check-kit.sh SOURCE_ROOT   (the folder holding src/ and scripts/)
set -euo pipefail
root="$1"
allow="$root/scripts/kit-allowlist.txt"
[ -f "$allow" ] || allow=/dev/null

perl -e '
use strict;
use warnings;
my $allowFile = shift @ARGV;
my %allowed;
my %seen;
open(my $af, "<", $allowFile) or die "$allowFile: $!";
while (<$af>) {
    next if /^\s*(#|$)/;
    my ($path, $shape, $count) = split " ";
    die "$allowFile: \"$_\" needs a path, a shape and a count\n" unless defined $count && $count =~ /^\d+$/;
    $allowed{"$path $shape"} = $count;
}
close($af);
my $failures = 0;
my $rel;
my $text;
sub lineOf { 1 + (substr($text, 0, $_[0]) =~ tr/\n//) }
sub report {
    my ($at, $shape, $what) = @_;
    $seen{"$rel $shape"}++;
    return if $seen{"$rel $shape"} <= ($allowed{"$rel $shape"} // 0);
    print STDERR "$rel:" . lineOf($at) . ": [$shape] $what\n";
    $failures++;
}
# Blanks string and character literals and comments in one pass, keeping every newline, so that a "//" inside a
# string never hides the code after it.
sub stripped {
    my ($s) = @_;
    $s =~ s{
        (R"([^(\s]{0,16})\(.*?\)\2")     # raw string
      | ("(?:\\.|[^"\\\n])*")            # string
      | (\x27(?:\\.|[^\x27\\\n])*\x27)   # character
      | (//[^\n]*)                       # line comment
      | (/\*.*?\*/)                      # block comment
    }{ my $m = $&; my $n = ($m =~ tr/\n//);
       (defined $3 && $m =~ /^"#[0-9A-Fa-f]{3,8}"$/) ? $m   # a colour literal says what is drawn
       : (defined $1 || defined $3 || defined $4) ? "\"\"" . ("\n" x $n) : " " . ("\n" x $n) }gsex;
    return $s;
}
my $buttonBases = qr/(?:QAbstractButton|QPushButton|QToolButton|QCheckBox|QRadioButton)/;
my $buttonTypes = qr/(?:StyledButton|PlainButton|SymbolButton|ChipButton|QPushButton|QToolButton|QAbstractButton)/;
my $clickSignal = qr/\b(?:clicked|pressed|released|activated|tapped|triggered|toggled)\s*\(/;
# Whether a colour expression is red: the danger token, or a literal whose red stands well above green and blue.
sub isRed {
    my ($r, $g, $b) = @_;
    return $r >= 150 && $g <= 0.62 * $r && $b <= 0.62 * $r;
}
sub redIn {
    my ($s) = @_;
    return 1 if $s =~ /\bPalette::danger\b(?!\w)/ || $s =~ /\bQt::(?:red|darkRed)\b/;
    while ($s =~ /"#([0-9A-Fa-f]{3,8})"/g) {
        my $h = $1;
        $h = join("", map { $_ x 2 } split(//, substr($h, 0, 3))) if length($h) == 3 || length($h) == 4;
        return 1 if length($h) >= 6 && isRed(hex(substr($h, 0, 2)), hex(substr($h, 2, 2)), hex(substr($h, 4, 2)));
    }
    while ($s =~ /\b0x([0-9A-Fa-f]{6})\b/g) {
        my $h = $1;
        return 1 if isRed(hex(substr($h, 0, 2)), hex(substr($h, 2, 2)), hex(substr($h, 4, 2)));
    }
    while ($s =~ /\b(?:QColor|qRgba?|fromRgb)\s*\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)/g) {
        return 1 if isRed($1, $2, $3);
    }
    while ($s =~ /(?:fromRgbF\s*\(|\{)\s*(0?\.\d+|1(?:\.0*)?|0)\s*,\s*(0?\.\d+|[01](?:\.0*)?)\s*,\s*(0?\.\d+|[01](?:\.0*)?)/g) {
        return 1 if isRed(255 * $1, 255 * $2, 255 * $3);
    }
    return 0;
}
# The text from an opening parenthesis at $at to its match.
sub argsAt {
    my ($s, $at) = @_;
    my $depth = 0;
    for (my $i = $at; $i < length($s); ++$i) {
        my $c = substr($s, $i, 1);
        $depth++ if $c eq "(";
        $depth-- if $c eq ")";
        return substr($s, $at, $i - $at + 1) if $depth == 0;
    }
    return substr($s, $at);
}
# The body of the class whose declaration ends with the "{" just before $open.
sub bodyFrom {
    my ($s, $open) = @_;
    my $depth = 1;
    my $i = $open;
    while ($depth > 0 && $i < length($s)) {
        my $c = substr($s, $i++, 1);
        $depth++ if $c eq "{";
        $depth-- if $c eq "}";
    }
    return substr($s, $open, $i - $open);
}
# A class that is clicked: a mouse or key handler and a clicked-like signal it declares or emits.
sub clickable {
    my ($body) = @_;
    return $body =~ /\b(?:mousePressEvent|mouseReleaseEvent|keyPressEvent)\b/
        && ($body =~ /\b(?:Q_SIGNALS|signals)\s*:[^}]*?$clickSignal/ || $body =~ /\b(?:Q_EMIT|emit)\s+$clickSignal/);
}
my %sources;
for my $file (@ARGV) {
    open(my $fh, "<", $file) or die "$file: $!";
    local $/;
    my $raw = <$fh>;
    close($fh);
    (my $r = $file) =~ s{^.*?/src/}{src/};
    $sources{$r} = stripped($raw);
}
# Classes deriving from a button or clicked by a handler of their own, wherever they are declared, and the files
# that paint one of them; helpers that return a button or a roundedBox() path.
my %buttonClasses;
my %buttonMakers;
my %roundedMakers = (roundedBox => 1);
for my $r (keys %sources) {
    while ($sources{$r} =~ /\bclass\s+(\w+)\s*(?:final\s*)?:\s*(?:public|protected|private)\s+$buttonBases\b/g) {
        $buttonClasses{$1} = 1;
    }
    while ($sources{$r} =~ /\bclass\s+(\w+)\s*(?:final\s*)?:[^{;]*\{/g) {
        my $name = $1;
        $buttonClasses{$name} = 1 if clickable(bodyFrom($sources{$r}, $+[0]));
    }
    while ($sources{$r} =~ /\b$buttonTypes\s*\*\s*(?:\w+::)*(\w+)\s*\([^;{]*\)\s*(?:const\s*)?[{;]/g) {
        $buttonMakers{$1} = 1;
    }
}
# A helper returning a rounded path is a rounded path, to any depth.
for my $round (1 .. 3) {
    for my $r (keys %sources) {
        while ($sources{$r} =~ /\bQPainterPath\s+(?:\w+::)*(\w+)\s*\([^;{]*\)\s*(?:const\s*)?\{([^{}]*)\}/g) {
            my ($name, $body) = ($1, $2);
            $roundedMakers{$name} = 1 if grep { $body =~ /\breturn\b[^;]*\b\Q$_\E\s*\(/ } keys %roundedMakers;
        }
    }
}
my $roundedCall = join("|", map { quotemeta } sort keys %roundedMakers);
for my $r (sort keys %sources) {
    $rel = $r;
    $text = $sources{$r};
    while ($text =~ /\b(drawRoundedRect|addRoundedRect|arcTo|drawArc|drawChord|drawPie|quadTo|cubicTo)\s*\(/g) {
        report($-[0], "rounded", "paints a rounded outline of its own ($1); use paintRoundedBox, TintedBox or ProgressSpinner");
    }
    # The kit path is for the kit painters; outside the kit only a clip may take it.
    while ($text =~ /\b($roundedCall)\s*\(/g) {
        my ($name, $at) = ($1, $-[0]);
        next if substr($text, 0, $at) =~ /\b(?:setClipPath|QPainterPath)\s*\(?\s*$/ && substr($text, 0, $at) =~ /\bsetClipPath\s*\(\s*$/;
        next if substr($text, 0, $at) =~ /\bQPainterPath\s+$/;  # the helper itself, declared
        next if substr($text, 0, $at) =~ /(?:::|\bQPainterPath\s+)\s*$/ && substr($text, $at) =~ /^\w+\s*\([^;{]*\)\s*(?:const\s*)?[{;]/;
        report($at, "rounded", "draws a rounded box by hand ($name); use paintRoundedBox or TintedBox");
    }
    while ($text =~ /\bsetStyleSheet\s*\(/g) {
        report($-[0], "stylesheet", "sets a style sheet; the kit sets every look");
    }
    while ($text =~ /\b(?:new\s+(?:TokenLabel|QLabel)\s*|TokenLabel\s+\w+\s*|QLabel\s+\w+\s*|wrappingText\s*)(?=[({])/g) {
        my ($at, $from) = ($-[0], $+[0]);
        (my $round = $text) =~ tr/{}/()/;
        my $args = argsAt($round, $from);
        next if $args =~ /\bTypography::code\w*/;  # the added and removed lines of a diff
        report($at, "red-text", "builds a red label; use ErrorLine") if redIn($args);
    }
    while ($text =~ /\b(setColor|setPen|setForeground|setTextColor)\s*\(([^;]*)/g) {
        report($-[0], "red-text", "colours a text red by hand ($1); use ErrorLine") if redIn($2);
    }
    while ($text =~ /\bclass\s+(\w+)\s*(?:final\s*)?:[^{;]*\{/g) {
        my ($name, $start) = ($1, $-[0]);
        next unless $buttonClasses{$name};
        my $body = bodyFrom($text, $+[0]);
        report($start, "painted-button", "declares a button that paints itself ($name); use StyledButton, PlainButton, SymbolButton, ChipButton or VimboToggle")
            if $body =~ /\bpaintEvent\b/;
    }
    while ($text =~ /\bclass\s+(\w+)\s*(?:final\s*)?:\s*(?:public|protected|private)\s+(QLineEdit|QTextEdit|QPlainTextEdit)\b/g) {
        report($-[0], "text-field", "derives a text field of its own ($1 from $2); use TextField or NoteField");
    }
    while ($text =~ /\b(\w+)::paintEvent\s*\(/g) {
        my $name = $1;
        next unless $buttonClasses{$name};
        next if $text =~ /\bclass\s+$name\b[^;{]*\{[^}]*\bpaintEvent\b/;  # reported with its declaration
        report($-[0], "painted-button", "paints a button of its own ($name); use StyledButton, PlainButton, SymbolButton, ChipButton or VimboToggle");
    }
    while ($text =~ /\bQMessageBox\b/g) {
        report($-[0], "message-box", "uses a stock message box; use Alert");
    }
    while ($text =~ /(?:\bnew\s+|\b(?:std::make_unique|std::make_shared)\s*<\s*|^\s*)(QLineEdit|QTextEdit|QPlainTextEdit)\b(?!\s*\*)(?!\s*::)/gm) {
        report($-[0], "text-field", "builds a text field of its own ($1); use TextField or NoteField");
    }
    my %buttonNames;
    my $makers = join("|", map { quotemeta } sort keys %buttonMakers) || "(?!)";
    while ($text =~ /\b(\w+)\s*=\s*(?:new\s+$buttonTypes\b|(?:\w+::)*(?:$makers)\s*\()/g) { $buttonNames{$1} = 1; }
    while ($text =~ /\b$buttonTypes\s*\*\s*(\w+)\s*[=;,)]/g) { $buttonNames{$1} = 1; }
    while ($text =~ /\b(\w+)\s*(?:->|\.)\s*addStretch\s*\([^;]*;/g) {
        my ($layout, $at, $from) = ($1, $-[0], $+[0]);
        my $buttons = 0;
        for my $statement ((split /;/, substr($text, $from, 1200))[0 .. 9]) {
            last if !defined $statement || $statement =~ /[{}]/;
            next unless $statement =~ /\b\Q$layout\E\s*(?:->|\.)\s*addWidget\s*\(\s*([^,)]*)/;
            my $added = $1;
            $added =~ s/\s+$//;
            $buttons++ if $buttonNames{$added} || $added =~ /button|cancel|done|close|accept|decline/i
                || $added =~ /^(?:new\s+$buttonTypes\b|(?:\w+::)*(?:$makers)\s*\()/;
        }
        report($at, "button-row", "lays out a button row of its own; use SheetFrame::addButtonRow, addCancelRow or buttonRow")
            if $buttons >= 2;
    }
    while ($text =~ /\bQ(?:Font)?ComboBox\b/g) {
        report($-[0], "combo-box", "uses a stock combo box; use Picker");
    }
}
for my $entry (sort keys %allowed) {
    my $there = $seen{$entry} // 0;
    next if $there >= $allowed{$entry};
    print STDERR "scripts/kit-allowlist.txt: $entry allows $allowed{$entry}, there are $there; lower it or remove the line\n";
    $failures++;
}
if ($failures > 0) {
    print STDERR "$failures copies of kit parts outside src/design\n";
    exit 1;
}
print "the kit is used, not copied\n";
' "$allow" $(find "$root/src" \( -name "*.cpp" -o -name "*.h" \) -not -path "$root/src/design/*" | sort)
