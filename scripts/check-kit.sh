#!/usr/bin/env bash
# Fails when a file outside src/design writes a part of the interface kit again: paints a rounded box of its own
# (the kit's roundedBox / paintRoundedBox / TintedBox draw them), builds a red error label (ErrorLine shows a
# failure), declares a switch of its own (VimboToggle is the switch) or uses a stock combo box (Picker is the
# pop-up picker).
# Usage: check-kit.sh SOURCE_ROOT   (the folder holding src/)
set -euo pipefail
root="$1"

perl -e '
use strict;
use warnings;
my $failures = 0;
sub report { print STDERR "$_[0]\n"; $failures++; }
for my $file (@ARGV) {
    open(my $fh, "<", $file) or die "$file: $!";
    local $/;
    my $text = <$fh>;
    close($fh);
    (my $rel = $file) =~ s{^.*?/src/}{src/};
    $text =~ s{//[^\n]*}{}g;    # comments say what they like
    my $line = sub { 1 + (substr($text, 0, $_[0]) =~ tr/\n//) };
    while ($text =~ /\b(drawRoundedRect|addRoundedRect)\s*\(/g) {
        report("$rel:" . $line->($-[0]) . ": paints a rounded box of its own ($1); use roundedBox, paintRoundedBox or TintedBox");
    }
    # A label in the danger colour that holds an error: ErrorLine shows a failure.
    while ($text =~ /(\w*(?:[Ee]rror|[Pp]roblem|[Ff]ailure)\w*)\s*=\s*(?:new\s+(?:TokenLabel|QLabel)\b|wrappingText\s*\()([^;]*)\bPalette::danger\b/g) {
        report("$rel:" . $line->($-[0]) . ": builds a red error label ($1); use ErrorLine");
    }
    while ($text =~ /\bclass\s+(\w*(?:Toggle|Switch))\s*(?:final\s*)?:\s*public\s+QAbstractButton\b/g) {
        report("$rel:" . $line->($-[0]) . ": declares a switch of its own ($1); use VimboToggle");
    }
    while ($text =~ /\bQ(?:Font)?ComboBox\b/g) {
        report("$rel:" . $line->($-[0]) . ": uses a stock combo box; use Picker");
    }
}
if ($failures > 0) {
    print STDERR "$failures copies of kit parts outside src/design\n";
    exit 1;
}
print "the kit is used, not copied\n";
' $(find "$root/src" \( -name '*.cpp' -o -name '*.h' \) -not -path "$root/src/design/*" | sort)
