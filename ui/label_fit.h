#pragma once

#include <QWidget>

namespace mivona {

// The fonts here are not the ones the windows were drawn with, and a wider
// or taller one needs more room. Each label of form grows to its text,
// right and down from where it was drawn, or up where the control below is
// in the way, and moves left where the form ends; it reaches no further into
// a neighbouring control or past the form's edge than its design did. Where
// none of that gives room enough, its font shrinks until the text fits.
void FitLabels(QWidget* form);

}  // namespace mivona
