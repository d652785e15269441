/*
 * Computes the classic easing equations, each taking elapsed time t within duration d to a value
 * running from b near t = 0 to b + c near t = d. getEaseValue picks one by curve number, with
 * fixed default shape parameters. In-out variants run the in curve over the first half and a
 * mirrored out curve over the second, each covering c/2. Elastic and Back take tuning arguments
 * whose sentinel values select defaults. Bounce builds its in and in-out forms from the out form,
 * and the three Elastic forms share one amplitude and phase helper.
 */
#include "controls/AKEasing.h"

#include <cmath>

// Each formula keeps the published evaluation order, so results match it bit for bit.
namespace AKEasing
{
namespace
{
constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 2 * Pi;

double backOvershoot(double s)
{
    // -1 selects the usual overshoot 1.70158; any other value, 0 included, is used as given, and 0
    // turns easeInBack into the plain cubic.
    return s == -1 ? 1.70158 : s;
}
} // namespace

double linearTween(double t, double b, double c, double d)
{
    return c * t / d + b;
}

double easeInQuad(double t, double b, double c, double d)
{
    const double u = t / d;
    return c * u * u + b;
}

double easeOutQuad(double t, double b, double c, double d)
{
    const double u = t / d;
    return -c * u * (u - 2) + b;
}

double easeInOutQuad(double t, double b, double c, double d)
{
    // v is time in half-durations, 0 to 2. Example: t = 0.75, d = 1, b = 0, c = 100 gives v = 1.5
    // and w = 0.5, so w*(w-2)-1 = -1.75 and the result is 87.5.
    const double v = t / (d / 2);
    if (v < 1)
        return c / 2 * v * v + b;
    const double w = v - 1;
    return -c / 2 * (w * (w - 2) - 1) + b;
}

double easeInCubic(double t, double b, double c, double d)
{
    const double u = t / d;
    return c * u * u * u + b;
}

double easeOutCubic(double t, double b, double c, double d)
{
    // w runs from -1 to 0, so w*w*w + 1 goes from 0 to 1; at t = d/2, w = -0.5 and the result is b
    // + 0.875c.
    const double w = t / d - 1;
    return c * (w * w * w + 1) + b;
}

double easeInOutCubic(double t, double b, double c, double d)
{
    const double v = t / (d / 2);
    if (v < 1)
        return c / 2 * v * v * v + b;
    // Over the second half w runs from -1 to 0, so the value rises from b + c/2 to b + c.
    const double w = v - 2;
    return c / 2 * (w * w * w + 2) + b;
}

double easeInQuart(double t, double b, double c, double d)
{
    const double u = t / d;
    return c * u * u * u * u + b;
}

double easeOutQuart(double t, double b, double c, double d)
{
    const double w = t / d - 1;
    return -c * (w * w * w * w - 1) + b;
}

double easeInOutQuart(double t, double b, double c, double d)
{
    const double v = t / (d / 2);
    if (v < 1)
        return c / 2 * v * v * v * v + b;
    const double w = v - 2;
    return -c / 2 * (w * w * w * w - 2) + b;
}

double easeInQuint(double t, double b, double c, double d)
{
    const double u = t / d;
    return c * u * u * u * u * u + b;
}

double easeOutQuint(double t, double b, double c, double d)
{
    const double w = t / d - 1;
    return c * (w * w * w * w * w + 1) + b;
}

double easeInOutQuint(double t, double b, double c, double d)
{
    const double v = t / (d / 2);
    if (v < 1)
        return c / 2 * v * v * v * v * v + b;
    const double w = v - 2;
    return c / 2 * (w * w * w * w * w + 2) + b;
}

double easeInSine(double t, double b, double c, double d)
{
    return -c * std::cos(t / d * (Pi / 2)) + c + b;
}

double easeOutSine(double t, double b, double c, double d)
{
    return c * std::sin(t / d * (Pi / 2)) + b;
}

double easeInOutSine(double t, double b, double c, double d)
{
    return -c / 2 * (std::cos(Pi * t / d) - 1) + b;
}

double easeInExpo(double t, double b, double c, double d)
{
    // At t = 0 the formula would still give about c/1024, so the start value is returned exactly.
    if (t == 0)
        return b;
    return c * std::pow(2.0, 10 * (t / d - 1)) + b;
}

double easeOutExpo(double t, double b, double c, double d)
{
    // Likewise 1 - 2^-10 falls short of 1, so the end value is returned exactly.
    if (t == d)
        return b + c;
    return c * (-std::pow(2.0, -10 * t / d) + 1) + b;
}

double easeInOutExpo(double t, double b, double c, double d)
{
    if (t == 0)
        return b;
    if (t == d)
        return b + c;
    const double v = t / (d / 2);
    if (v < 1)
        return c / 2 * std::pow(2.0, 10 * (v - 1)) + b;
    return c / 2 * (-std::pow(2.0, -10 * (v - 1)) + 2) + b;
}

double easeInCirc(double t, double b, double c, double d)
{
    // For t beyond d, 1 - u*u turns negative and sqrt yields NaN.
    const double u = t / d;
    return -c * (std::sqrt(1 - u * u) - 1) + b;
}

double easeOutCirc(double t, double b, double c, double d)
{
    const double w = t / d - 1;
    return c * std::sqrt(1 - w * w) + b;
}

double easeInOutCirc(double t, double b, double c, double d)
{
    const double v = t / (d / 2);
    if (v < 1)
        return -c / 2 * (std::sqrt(1 - v * v) - 1) + b;
    const double w = v - 2;
    return c / 2 * (std::sqrt(1 - w * w) + 1) + b;
}

namespace
{
// Amplitude and phase shift of the Elastic curves.
void elasticShape(double c, double p, double& a, double& q)
{
    // An amplitude of 0, or one below |c|, becomes c with a quarter-period phase. Otherwise a >=
    // |c| and a is non-zero, so c/a lies in [-1, 1] and asin is defined. Both a and q are written
    // back to the caller's copies.
    if (a == 0 || a < std::abs(c))
    {
        a = c;
        q = p / 4;
    }
    else
    {
        q = p / TwoPi * std::asin(c / a);
    }
}
} // namespace

double easeInElastic(double t, double b, double c, double d, double a, double p)
{
    if (t == 0)
        return b;
    const double u = t / d;
    if (u == 1)
        return b + c;
    // Here -1 selects the default period 0.3d, while the out and in-out forms use 0 for their
    // defaults. getEaseValue passes each form its own sentinel, plus an amplitude of -1 or 0, and
    // elasticShape turns either of those into c.
    if (p == -1)
        p = d * 0.3;
    double q = 0;
    elasticShape(c, p, a, q);
    const double w = u - 1;
    return -(a * std::pow(2.0, 10 * w) * std::sin((w * d - q) * TwoPi / p)) + b;
}

double easeOutElastic(double t, double b, double c, double d, double a, double p)
{
    if (t == 0)
        return b;
    const double u = t / d;
    if (u == 1)
        return b + c;
    if (p == 0)
        p = d * 0.3;
    double q = 0;
    elasticShape(c, p, a, q);
    return a * std::pow(2.0, -10 * u) * std::sin((u * d - q) * TwoPi / p) + c + b;
}

double easeInOutElastic(double t, double b, double c, double d, double a, double p)
{
    if (t == 0)
        return b;
    const double v = t / (d / 2);
    // v == 2 means t == d; the default period for this form is 0.45d.
    if (v == 2)
        return b + c;
    if (p == 0)
        p = d * 0.45;
    double q = 0;
    elasticShape(c, p, a, q);
    const double h = v - 1;
    if (v < 1)
        return -0.5 * (a * std::pow(2.0, 10 * h) * std::sin((h * d - q) * TwoPi / p)) + b;
    return a * std::pow(2.0, -10 * h) * std::sin((h * d - q) * TwoPi / p) * 0.5 + c + b;
}

double easeInBack(double t, double b, double c, double d, double s)
{
    s = backOvershoot(s);
    const double u = t / d;
    return c * u * u * ((s + 1) * u - s) + b;
}

double easeOutBack(double t, double b, double c, double d, double s)
{
    s = backOvershoot(s);
    const double w = t / d - 1;
    return c * (w * w * ((s + 1) * w + s) + 1) + b;
}

double easeInOutBack(double t, double b, double c, double d, double s)
{
    // The in-out form scales the overshoot by 1.525, so the default 1.70158 becomes about 2.595.
    const double S = backOvershoot(s) * 1.525;
    const double v = t / (d / 2);
    if (v < 1)
        return c / 2 * (v * v * ((S + 1) * v - S)) + b;
    const double w = v - 2;
    return c / 2 * (w * w * ((S + 1) * w + S) + 2) + b;
}

double easeOutBounce(double t, double b, double c, double d)
{
    const double u = t / d;
    // Four parabolic arcs, split at u = 1/2.75, 2/2.75 and 2.5/2.75. At u = 1 the last arc gives
    // 7.5625*(0.125/2.75)^2 + 0.984375 = 0.015625 + 0.984375 = 1, so the curve ends on b + c.
    if (u < 1 / 2.75)
        return c * (7.5625 * u * u) + b;
    if (u < 2 / 2.75)
    {
        const double w = u - 1.5 / 2.75;
        return c * (7.5625 * w * w + 0.75) + b;
    }
    if (u < 2.5 / 2.75)
    {
        const double w = u - 2.25 / 2.75;
        return c * (7.5625 * w * w + 0.9375) + b;
    }
    const double w = u - 2.625 / 2.75;
    return c * (7.5625 * w * w + 0.984375) + b;
}

double easeInBounce(double t, double b, double c, double d)
{
    // The out-bounce run backwards in time and flipped; at t = 0 it gives c - c + b = b.
    return c - easeOutBounce(d - t, 0, c, d) + b;
}

double easeInOutBounce(double t, double b, double c, double d)
{
    // Each half replays a full-duration bounce at double speed and half height, and the second
    // half is lifted by c/2.
    if (t < d / 2)
        return easeInBounce(t * 2, 0, c, d) * 0.5 + b;
    return easeOutBounce(t * 2 - d, 0, c, d) * 0.5 + c * 0.5 + b;
}

double getEaseValue(int curve, double t, double b, double c, double d)
{
    switch (curve)
    {
    case 0: return linearTween(t, b, c, d);
    case 1: return easeInQuad(t, b, c, d);
    case 2: return easeOutQuad(t, b, c, d);
    case 3: return easeInOutQuad(t, b, c, d);
    case 4: return easeInCubic(t, b, c, d);
    case 5: return easeOutCubic(t, b, c, d);
    case 6: return easeInOutCubic(t, b, c, d);
    case 7: return easeInQuart(t, b, c, d);
    case 8: return easeOutQuart(t, b, c, d);
    case 9: return easeInOutQuart(t, b, c, d);
    case 10: return easeInQuint(t, b, c, d);
    case 11: return easeOutQuint(t, b, c, d);
    case 12: return easeInOutQuint(t, b, c, d);
    case 13: return easeInSine(t, b, c, d);
    case 14: return easeOutSine(t, b, c, d);
    case 15: return easeInOutSine(t, b, c, d);
    case 16: return easeInExpo(t, b, c, d);
    case 17: return easeOutExpo(t, b, c, d);
    case 18: return easeInOutExpo(t, b, c, d);
    case 19: return easeInCirc(t, b, c, d);
    case 20: return easeOutCirc(t, b, c, d);
    case 21: return easeInOutCirc(t, b, c, d);
    case 22: return easeInElastic(t, b, c, d, -1, -1);
    case 23: return easeOutElastic(t, b, c, d, 0, 0);
    case 24: return easeInOutElastic(t, b, c, d, 0, 0);
    case 25: return easeInBack(t, b, c, d, -1);
    case 26: return easeOutBack(t, b, c, d, -1);
    case 27: return easeInOutBack(t, b, c, d, -1);
    case 28: return easeInBounce(t, b, c, d);
    case 29: return easeOutBounce(t, b, c, d);
    case 30: return easeInOutBounce(t, b, c, d);
    default: return 0.0;
    }
}
} // namespace AKEasing
