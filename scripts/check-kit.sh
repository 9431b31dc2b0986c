#!/usr/bin/env bash
# Fails when a file outside src/design builds a part of the interface kit again. It reads shapes, not names:
#   rounded    paints a rounded or curved outline (drawRoundedRect, addRoundedRect, arcTo, drawArc, drawChord,
#              drawPie) or fills/strokes a roundedBox() path by hand: paintRoundedBox or TintedBox draw boxes,
#              ProgressSpinner turns
#   stylesheet sets a style sheet: the kit's tokens and painted parts set every look
#   red-text   colours a text in the danger colour (a red label, setColor(..., Palette::danger)): ErrorLine
#   painted-button  a button class of its own that paints (a switch, a spinner, a button by another name):
#              StyledButton, PlainButton, SymbolButton, ChipButton, VimboToggle
#   message-box     QMessageBox: Alert
#   text-field      a QLineEdit, QTextEdit or QPlainTextEdit of its own: TextField, NoteField
#   button-row      a stretch followed by buttons in one layout: SheetFrame::addButtonRow, addCancelRow, buttonRow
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
    }{ my $m = $&; my $n = ($m =~ tr/\n//); (defined $1 || defined $3 || defined $4) ? "\"\"" . ("\n" x $n) : " " . ("\n" x $n) }gsex;
    return $s;
}
my $buttonBases = qr/(?:QAbstractButton|QPushButton|QToolButton|QCheckBox|QRadioButton)/;
my %sources;
for my $file (@ARGV) {
    open(my $fh, "<", $file) or die "$file: $!";
    local $/;
    my $raw = <$fh>;
    close($fh);
    (my $r = $file) =~ s{^.*?/src/}{src/};
    $sources{$r} = stripped($raw);
}
# Classes deriving from a button, wherever they are declared, and the files that paint one of them.
my %buttonClasses;
for my $r (keys %sources) {
    while ($sources{$r} =~ /\bclass\s+(\w+)\s*(?:final\s*)?:\s*(?:public|protected|private)\s+$buttonBases\b/g) {
        $buttonClasses{$1} = 1;
    }
}
for my $r (sort keys %sources) {
    $rel = $r;
    $text = $sources{$r};
    while ($text =~ /\b(drawRoundedRect|addRoundedRect|arcTo|drawArc|drawChord|drawPie)\s*\(/g) {
        report($-[0], "rounded", "paints a rounded outline of its own ($1); use paintRoundedBox, TintedBox or ProgressSpinner");
    }
    my %roundedPaths;
    while ($text =~ /\b(\w+)\s*(?:=|\()\s*roundedBox\s*\(/g) { $roundedPaths{$1} = 1; }
    while ($text =~ /\b(fillPath|strokePath|drawPath)\s*\(\s*(roundedBox\s*\(|(\w+)\b)/g) {
        next unless defined $3 ? exists $roundedPaths{$3} : 1;
        report($-[0], "rounded", "fills or strokes a rounded box by hand ($1); use paintRoundedBox or TintedBox");
    }
    while ($text =~ /\bsetStyleSheet\s*\(/g) {
        report($-[0], "stylesheet", "sets a style sheet; the kit sets every look");
    }
    while ($text =~ /(\w*(?:[Ee]rror|[Pp]roblem|[Ff]ailure)\w*)\s*=\s*(?:new\s+(?:TokenLabel|QLabel)\b|wrappingText\s*\()([^;]*)\bPalette::danger\b/g) {
        report($-[0], "red-text", "builds a red error label ($1); use ErrorLine");
    }
    while ($text =~ /\bsetColor\s*\([^;]*\bPalette::danger\b/g) {
        report($-[0], "red-text", "colours a text red by hand; use ErrorLine");
    }
    while ($text =~ /\bclass\s+(\w+)\s*(?:final\s*)?:\s*(?:public|protected|private)\s+$buttonBases\b[^{;]*\{/g) {
        my ($name, $start) = ($1, $-[0]);
        my $depth = 1;
        my $i = $+[0];
        while ($depth > 0 && $i < length($text)) {
            my $c = substr($text, $i++, 1);
            $depth++ if $c eq "{";
            $depth-- if $c eq "}";
        }
        my $body = substr($text, $start, $i - $start);
        report($start, "painted-button", "declares a button that paints itself ($name); use StyledButton, PlainButton, SymbolButton, ChipButton or VimboToggle")
            if $body =~ /\bpaintEvent\b/;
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
    while ($text =~ /\b(\w+)\s*=\s*new\s+(?:StyledButton|PlainButton|SymbolButton|ChipButton|QPushButton|QToolButton)\b/g) { $buttonNames{$1} = 1; }
    while ($text =~ /\b(\w+)\s*(?:->|\.)\s*addStretch\s*\([^;]*;/g) {
        my ($layout, $at, $from) = ($1, $-[0], $+[0]);
        my $buttons = 0;
        for my $statement ((split /;/, substr($text, $from, 1200))[0 .. 9]) {
            last if !defined $statement || $statement =~ /[{}]/;
            next unless $statement =~ /\b\Q$layout\E\s*(?:->|\.)\s*addWidget\s*\(\s*([^,)]*)/;
            my $added = $1;
            $added =~ s/\s+$//;
            $buttons++ if $buttonNames{$added} || $added =~ /button|cancel|done|close|accept|decline/i;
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
