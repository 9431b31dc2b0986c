#pragma once
#include "design/Palette.h"
#include "design/TokenLabel.h"
#include "design/Typography.h"
#include "git/GitRecords.h"
#include "projects/Term.h"

class AppSettings;

// A term's text at the user's naming level, following changes of the level.
class TermLabel : public TokenLabel {
    Q_OBJECT
public:
    TermLabel(Term term, AppSettings* settings, AdaptiveColor color, const FontToken& font, QWidget* parent = nullptr);
};
