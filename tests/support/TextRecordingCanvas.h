#pragma once
// An off-screen canvas that notes every text it draws: what, where, in which
// box, at which size and how wide, so a test can read a painted line back.
#include "VelFont.h"
#include "VelGDICanvas.h"

#include <string>
#include <vector>

class TextRecordingCanvas : public VelGDICanvas {
public:
    struct Drawn {
        std::wstring text;
        VelPoint at;
        SIZE box;  // {0, 0} for a text drawn at a point
        int points;
        int width;
        UINT format;
    };

    TextRecordingCanvas(VelRenderer* renderer, int width, int height) : VelGDICanvas(renderer, nullptr, width, height)
    {
    }

    void DrawTextInRect(const std::wstring& text, int length, const VelPoint& point, const SIZE& size) override
    {
        Note(length < 0 ? text : text.substr(0, size_t(length)), point, size);
        VelGDICanvas::DrawTextInRect(text, length, point, size);
    }
    void DrawTextAt(const std::wstring& text, const VelPoint& point, int first, int count) override
    {
        if (first >= 0 && size_t(first) <= text.size())
            Note(text.substr(size_t(first), size_t(count < 0 ? 0 : count)), point, SIZE{0, 0});
        VelGDICanvas::DrawTextAt(text, point, first, count);
    }

    // The texts drawn in a row at one height joined up again (the runs of a
    // highlighted line), each line once.
    std::vector<Drawn> Lines() const
    {
        std::vector<Drawn> lines;
        for (const Drawn& d : drawn) {
            if (!lines.empty() && d.box.cx == 0 && lines.back().box.cx == 0 && lines.back().at.y == d.at.y &&
                lines.back().at.x + lines.back().width == d.at.x) {
                lines.back().text += d.text;
                lines.back().width += d.width;
                continue;
            }
            lines.push_back(d);
        }
        return lines;
    }

    std::vector<Drawn> drawn;

private:
    void Note(const std::wstring& text, const VelPoint& at, const SIZE& box)
    {
        drawn.push_back(Drawn{text, at, box, GetFont() ? GetFont()->GetPointSize() : 0, int(MeasureText(text).cx),
                              GetTextFormat()});
    }
};
