#pragma once
#include "VelCanvas.h"
#include "VelFontFit.h"

#include <string>

// Draws one line in up to three runs: [0, start) in the normal font and
// colour, [start, start + length) in the highlight ones, the rest normal again,
// each run placed right after the measured width of the runs before it.
// Positions count UTF-16 code units; a range reaching past the text is cut to
// it. The runs are not clipped to the box, and the canvas keeps the font and
// colour of the last run.
void DrawFittedText(VelCanvas* canvas, const std::wstring& text, const VelPoint& point, const SIZE& size,
                    VelFont* normalFont, VelFont* highlightFont, const VelColor& normalColor,
                    const VelColor& highlightColor, int highlightStart, int highlightLength);

// The same line kept to its box, fitted as FitLineWith fits a line: from the
// normal font's own size down to `minPoints` (both fonts at the size chosen),
// then shortened, a number in its middle and other text at its end. The
// highlight stays on the characters that remain, and on the ellipsis where
// it covered some that were cut. Gives the line drawn.
VelFittedLine DrawFittedTextInBox(VelCanvas* canvas, const std::wstring& text, const VelPoint& point, const SIZE& size,
                                  VelFont* normalFont, VelFont* highlightFont, const VelColor& normalColor,
                                  const VelColor& highlightColor, int highlightStart, int highlightLength,
                                  int minPoints);
