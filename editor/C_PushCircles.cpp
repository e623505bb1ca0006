/*
 * Spreads circles over a map of a given size by letting them push each other apart. Init sets the
 * size and empties the list; Add and AddFixed only work after it. Each Relax iteration first sums,
 * for every circle, the pushes from all other non-passive circles in range, using positions from
 * the start of that iteration. Only then does it move every non-fixed circle by its force divided
 * by its weight and keep its centre inside the margin. A passive circle can still be pushed, and a
 * fixed one still pushes others.
 */
#include "editor/C_PushCircles.h"

#include "engine/C_Log.h"
#include "engine/GlobalFunc.h"

#include <cmath>

CPushCircles::CPushCircles() : circles(32, 32) {}

void CPushCircles::Init(int mapWidth, int mapHeight)
{
    // Width and height stay -1 until this runs, and Add checks for that.
    circles.Clear();
    width = mapWidth;
    height = mapHeight;
}

int CPushCircles::Add(float cx, float cy, float inner, float outer, float circleWeight, float circleMargin)
{
    if (width == -1 || height == -1)
    {
        LogAssert("#DEBUG: Not initialized", __LINE__, "C_PushCircles");
        return -1;
    }
    // Value-initialised, so passive, fixed and both forces start at 0.
    TPushCircle c{};
    c.x = cx;
    c.y = cy;
    c.innerRadius = inner;
    c.outerRadius = outer;
    c.weight = circleWeight;
    c.margin = circleMargin;
    return circles.Add(c);
}

int CPushCircles::AddFixed(float cx, float cy, float inner, float outer, float circleWeight, float circleMargin)
{
    const int index = Add(cx, cy, inner, outer, circleWeight, circleMargin);
    // The index is -1 when Add refused, so nothing is marked.
    if (index >= 0)
        circles[index].fixed = 1;
    return index;
}

void CPushCircles::Relax(int iterations)
{
    const int n = circles.Count();
    for (int iteration = 0; iteration < iterations; ++iteration)
    {
        for (int i = 0; i < n; ++i)
        {
            TPushCircle& c = circles[i];
            // Forces are rebuilt from zero on each iteration and are not carried over.
            c.forceX = 0.0f;
            c.forceY = 0.0f;
            for (int j = 0; j < n; ++j)
            {
                const TPushCircle& other = circles[j];
                if (j == i || other.passive)
                    continue;
                const float dx = c.x - other.x, dy = c.y - other.y;
                const float dist = std::sqrt(dx * dx + dy * dy);
                // Written as a negated less-than, so a centre exactly on the outer radius gets no
                // push.
                if (!(dist < other.outerRadius))
                    continue;
                float push = other.weight;
                // Full weight inside the inner radius, then a linear fall to zero at the outer
                // one. Example: inner 10, outer 30, dist 20 gives weight * 0.5.
                if (dist > other.innerRadius)
                    push *= 1.0f - (dist - other.innerRadius) / (other.outerRadius - other.innerRadius);
                // A random offset is added to the direction, so circles lying on one line can
                // still drift sideways.
                float vx = dx + static_cast<float>(RandomInt(10) - 5);
                float vy = dy + static_cast<float>(RandomInt(10) - 5);
                const float length = std::sqrt(vx * vx + vy * vy);
                if (length > 0.0f)
                {
                    vx /= length;
                    vy /= length;
                }
                else
                {
                    const float angle = static_cast<float>(RandomInt(360)) * 3.14159265f / 180.0f;
                    vx = std::sin(angle);
                    vy = std::cos(angle);
                }
                // Each push is randomly made 10% stronger or weaker.
                push *= RandomInt(2) == 0 ? 1.1f : 0.9f;
                c.forceX += vx * push;
                c.forceY += vy * push;
            }
        }
        for (int i = 0; i < n; ++i)
        {
            TPushCircle& c = circles[i];
            // Fixed circles keep their place, but their pushes were already counted above.
            if (c.fixed)
                continue;
            // A heavier circle pushes harder and moves less under the same force.
            c.x += c.forceX / c.weight;
            c.y += c.forceY / c.weight;
            auto clamp = [](float& v, float margin, int size) {
                if (v < margin)
                    v = margin;
                // Keeps the centre strictly below size - margin. Example: width 100, margin 5
                // keeps x within [5, 94.99].
                if (v >= static_cast<float>(size) - margin)
                    v = static_cast<float>(size) - margin - 0.01f;
            };
            clamp(c.x, c.margin, width);
            clamp(c.y, c.margin, height);
        }
    }
}
