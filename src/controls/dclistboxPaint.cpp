// dclistbox: cell painting (stripes, row labels, selection marking) and the list picture.
#include "controls/dclistbox.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace
{
// Shared by the striped cell backgrounds and the stripes of Content2Pic.
const QColor StripeColor(237, 243, 254);

QColor clamped(int r, int g, int b)
{
    // Keeps shaded colours inside 0 to 255: a label border is its fill darkened by 40, so (255,
    // 40, 20) gives (215, 0, 0).
    return QColor(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}
} // namespace

bool dclistbox::cellBackgroundPaintNotification(ListBoxGraphics& g, int row, int column)
{
    const int label = LabelOf(row);
    // Even rows get the stripe in types 1 and 3.
    if ((type == 1 || type == 3) && row % 2 == 0)
    {
        g.ForeColor = StripeColor;
        g.fillRect(0, 0, g.Width, g.Height);
    }
    // Across the columns from LabelStart to LabelEnd a label forms one pill: a rounded cap at the
    // start column, one at the end column and a bordered bar in between. Cells no wider than tall
    // get no label.
    if (label >= 1 && label < LabelColor.size() && column >= LabelStart && column <= LabelEnd && g.Height < g.Width)
    {
        const int h = g.Height;
        const int w = g.Width;
        const QColor fill = LabelColor.at(label);
        const QColor border = clamped(fill.red() - 40, fill.green() - 40, fill.blue() - 40);
        int left = 0;
        if (column == LabelStart)
        {
            // The bar starts half a cap in, so it covers the cap's right half. Example: h = 18
            // gives a cap 14 wide and 16 tall at x = 0, and the bar from x = 8.
            left = int((h - 2) / 2.0);
            g.ForeColor = fill;
            g.fillOval(0, 1, h - 4, h - 2);
            g.ForeColor = border;
            g.drawOval(0, 1, h - 4, h - 2);
        }
        int span = w - left;
        if (column == LabelEnd)
        {
            g.ForeColor = fill;
            g.fillOval(w - (h - 2), 1, h - 4, h - 2);
            g.ForeColor = border;
            g.drawOval(w - (h - 2), 1, h - 4, h - 2);
            // At the end column the bar stops half a cap before the right cap, which sits at w -
            // 16 for h = 18.
            span = int(span - (h - 2) / 2.0);
        }
        g.ForeColor = border;
        g.drawRect(left, 1, span, h - 2);
        g.ForeColor = fill;
        g.fillRect(left, 2, span, h - 4);
    }
    // The host's paint runs last, over the stripe and label, and its answer is returned.
    return CellBackgroundPaint && CellBackgroundPaint(g, row, column);
}

void dclistbox::makerow(ListBoxGraphics& g, bool focused) const
{
    // Draws the gradient selection bar, blue when focused and grey otherwise, one pixel past each
    // side of the cell. Line i from the bottom is lightened by 2 * i, so for h = 18 the focused
    // top inner line is (93, 160, 255).
    const QColor base = focused ? QColor(61, 128, 223) : QColor(102, 102, 102);
    const int w = g.Width;
    const int h = g.Height;
    g.ForeColor = base;
    g.fillRect(-1, 0, w + 2, h);
    for (int i = 1; i <= h - 2; ++i)
    {
        g.ForeColor = clamped(base.red() + 2 * i, base.green() + 2 * i, base.blue() + 2 * i);
        g.drawLine(-1, h - 1 - i, w + 2, h - 1 - i);
    }
}

bool dclistbox::cellTextPaintNotification(ListBoxGraphics& g, int row, int column)
{
    // Unselected rows go straight to the host. Selected rows get their bar or underline here and
    // the text colour in ForeColor, then the host is called.
    if (!Selected(row))
        return CellTextPaint && CellTextPaint(g, row, column);
    const int h = g.Height;
    const int w = g.Width;
    if (type == 2 || type == 3)
    {
        makerow(g, hasfocus);
        g.ForeColor = QColor(255, 255, 255);
    }
    else
    {
        g.ForeColor = hasfocus ? QColor(125, 170, 234) : QColor(234, 234, 234);
        g.drawLine(-1, h - 1, w, h - 1);
        g.ForeColor = hasfocus ? QColor(255, 255, 255) : QColor(0, 0, 0);
    }
    if (column >= LabelStart && column <= LabelEnd)
    {
        const int label = LabelOf(row);
        // A label's text colour always shows; the no-label colour (white) only while focused or
        // on the dark gradient, where white text stays readable.
        if (label > 0 || hasfocus || type == 2 || type == 3)
        {
            // LabelOf already clamps to the shorter table, so only an empty text table fails this
            // test.
            if (label < LabelTextColor.size())
                g.ForeColor = LabelTextColor.at(label);
        }
    }
    return CellTextPaint && CellTextPaint(g, row, column);
}

void dclistbox::paintSelectionBackground(ListBoxGraphics& g, int row, int column, bool focused)
{
    ListBox::paintSelectionBackground(g, row, column, focused);
}

// List picture ----------------------------------------------------------------------------------

namespace
{
void drawCellText(QPainter& p, const QFont& listFont, const QString& text, double left, int width, int baseline)
{
    // Centres the text in the column, 2 pixels in. When centring leaves less than 2 pixels, the
    // font is scaled to fit width - 2, with 5 points as the floor. Example: width 60, text 100
    // wide at 12 points gives 58 * 12 / 100, about 7 points, then re-centred.
    if (width <= 0 || text.isEmpty())
        return;
    const QFontMetricsF fm(listFont);
    const double tw = fm.horizontalAdvance(text);
    const int off = int((width - tw) / 2);
    if (off >= 2)
    {
        p.setFont(listFont);
        p.drawText(QPointF(left + 2 + off, baseline), text);
        return;
    }
    QFont smaller = listFont;
    const double listSize = listFont.pointSizeF() > 0 ? listFont.pointSizeF() : 12.0;
    float size = tw > 0 ? float((width - 2) * listSize / tw) : 5.0f;
    double x = left + 2;
    // Below 5 points the text is left-aligned at 5 points and clipped to the column.
    if (size < 5)
    {
        size = 5;
        smaller.setPointSizeF(size);
    }
    else
    {
        smaller.setPointSizeF(size);
        x = left + 2 + (width - QFontMetricsF(smaller).horizontalAdvance(text)) / 2.0;
    }
    p.setFont(smaller);
    p.save();
    // A band 2000 pixels tall around the baseline clips only left and right.
    p.setClipRect(QRectF(left, baseline - 1000, width, 2000), Qt::IntersectClip);
    p.drawText(QPointF(x, baseline), text);
    p.restore();
    p.setFont(listFont);
}
} // namespace

QImage dclistbox::Content2Pic(bool withLabels, bool selectedOnly) const
{
    // Renders the list into an image inside a 1-pixel frame. Each taken row, and the heading, gets
    // one band of row height; then come stripes, optional label fills across the label columns,
    // grid lines and centred text. Hidden columns (width 0) add no width and get no text.
    const int columns = ColumnCount();
    QList<int> widths(columns, 0);
    for (int c = columns - 1; c >= 0; --c)
        widths[c] = WidthActual(c);
    int total = 0;
    for (int w : widths)
        total += w;
    auto columnLeft = [&](int c) {
        int x = 0;
        for (int i = 0; i < std::min(c, columns); ++i)
            x += widths.at(i);
        return x;
    };
    // Uses the font's row height when DefineRowH has not run, and at least 1.
    const int rh = std::max(1, m_rowh > 0 ? m_rowh : effectiveRowHeight());
    QList<int> taken;
    for (int r = 0; r < ListCount(); ++r)
    {
        if (!selectedOnly || Selected(r))
            taken.append(r);
    }
    const bool heading = HasHeading();
    const int bands = int(taken.size()) + (heading ? 1 : 0);
    QImage image(total + 2, bands * rh + 2, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const QFont listFont = font();
    p.setFont(listFont);

    if (heading)
    {
        for (int j = 1; j <= rh; ++j)
        {
            // A blue heading gradient that darkens downward: j = 1 gives (61, 173, 255) and j = 18
            // gives (27, 139, 238).
            p.setPen(clamped(63 - 2 * j, 175 - 2 * j, 256 - j));
            p.drawLine(0, j, total + 2, j);
        }
    }
    // Odd bands are striped. With a heading that stripes the first, third and later rows; without
    // one, the second, fourth and later.
    for (int i = 1; i <= bands; i += 2)
        p.fillRect(QRect(0, i * rh + 1, total + 2, rh), StripeColor);

    if (withLabels && columns > 0)
    {
        // A LabelStart past the last column gives x at the full width and no width, so nothing is
        // filled.
        const int first = std::clamp(LabelStart, 0, columns);
        const int last = std::min(LabelEnd, columns - 1);
        const int x = columnLeft(first);
        int width = 0;
        for (int c = first; c <= last; ++c)
            width += widths.at(c);
        int y = 1 + (heading ? rh : 0);
        // Only rows with a RowLabel entry are filled. y moves only for taken rows, so the fills
        // line up with the text bands.
        const int lastRow = std::min(int(RowLabel.size()) - 1, ListCount() - 1);
        for (int k = 0; k <= lastRow; ++k)
        {
            if (selectedOnly && !Selected(k))
                continue;
            const int label = LabelOf(k);
            if (label > 0)
                p.fillRect(QRect(x, y, width, rh), LabelColor.at(label));
            y += rh;
        }
    }

    p.setPen(QColor(100, 100, 100));
    for (int b = 0; b < bands; ++b)
        p.drawLine(0, b * rh, total + 2, b * rh);
    for (int c = 1; c < columns; ++c)
    {
        const int x = columnLeft(c);
        p.drawLine(x, 0, x, bands * rh + 2);
    }
    p.setPen(QColor(40, 40, 40));
    p.drawRect(0, 0, total + 1, bands * rh + 1);

    const double textHeight = QFontMetricsF(listFont).height();
    // Baseline that centres the text in its band: row height 18 and text height 14 give 16.
    const int base = int(rh - (rh - textHeight) / 2);
    if (heading)
    {
        p.setPen(Qt::white);
        for (int c = 0; c < columns; ++c)
        {
            if (widths.at(c) > 0)
                drawCellText(p, listFont, Heading(c), columnLeft(c), widths.at(c), base);
        }
    }
    p.setPen(QColor(10, 10, 10));
    int y = base + (heading ? rh : 0);
    for (int row : taken)
    {
        const QIcon picture = RowPicture(row);
        // A row icon in the first column is drawn at its natural size with the text when both fit
        // centred. Otherwise the icon gets its share u of the width and the text is scaled into
        // the rest. Example: width 60, icon 16, text 80 gives u of about 9.7 and text of about 7.3
        // points. Below 6 points only the text is drawn, at 6 points.
        if (!picture.isNull() && columns > 0 && widths.at(0) > 0)
        {
            const QString text = Cell(row, 0);
            const int w0 = widths.at(0);
            const QSize natural = picture.availableSizes().isEmpty() ? QSize(16, 16) : picture.availableSizes().first();
            const int pw = natural.width();
            const int ph = natural.height();
            const double tw = QFontMetricsF(listFont).horizontalAdvance(text);
            const int bandBottom = y + rh - base;
            const int py = int(bandBottom - ph - (rh - ph) / 2.0);
            const int px = int((w0 - tw - pw) / 2);
            if (px >= 0)
            {
                picture.paint(&p, QRect(px, py, pw, std::min(rh, ph)));
                p.drawText(QPointF(px + pw, y), text);
            }
            else
            {
                const double u = (w0 - 2) * double(pw) / (pw + tw);
                QFont smaller = listFont;
                const double listSize = listFont.pointSizeF() > 0 ? listFont.pointSizeF() : 12.0;
                const float size = tw > 0 ? float((w0 - u - 2) * listSize / tw) : 6.0f;
                if (size > 6)
                {
                    smaller.setPointSizeF(size);
                    picture.paint(&p, QRect(0, py, int(u), int(std::min<double>(rh, ph * u / pw))));
                    p.setFont(smaller);
                    p.drawText(QPointF(int(u), y), text);
                }
                else
                {
                    smaller.setPointSizeF(6);
                    p.setFont(smaller);
                    p.drawText(QPointF(0, y), text);
                }
                p.setFont(listFont);
            }
        }
        else if (columns > 0)
        {
            drawCellText(p, listFont, Cell(row, 0), 0, widths.at(0), y);
        }
        for (int c = 1; c < columns; ++c)
            drawCellText(p, listFont, Cell(row, c), columnLeft(c), widths.at(c), y);
        y += rh;
    }
    return image;
}
