#pragma once

#include "widgets/QtAwesomeIconPainter.h"

// The host's glyph painter: draws the glyph of the icon's options centred in the rectangle, in
// the service's icon font scaled to the rectangle's height.
//
// Options it reads (all optional but the text):
// - "text", "text-off", "text-active", "text-active-off", "text-selected", "text-selected-off":
//   the glyph per mode and state; Normal and Disabled use "text".
// - "color", "color-off", "color-active", "color-active-off", "color-selected",
//   "color-selected-off", "color-disabled", "color-disabled-off": the glyph colour per mode and
//   state. An off-state key falls back to its on-state key, the active and selected modes to the
//   normal colours, and a missing or invalid colour to the application palette's window text
//   (its disabled colour when disabled).
// - "scale-factor": glyph height over rectangle height (0.9 when missing or not positive).
// - "animation": a QtAwesomeAnimation that turns the glyph.
class GlyphIconPainter : public QtAwesomeIconPainter
{
public:
    void paint(QtAwesome* awesome, QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state,
               const QVariantMap& options) override;

    // The colour and glyph text the options give for a mode and state (see above).
    static QColor colorFor(const QVariantMap& options, QIcon::Mode mode, QIcon::State state);
    static QString textFor(const QVariantMap& options, QIcon::Mode mode, QIcon::State state);
};
