#pragma once

// Easing curves (Penner's equations): t elapsed time, b begin value, c change, d duration (t and
// d in one unit). Curve numbers for getEaseValue: 0 linear; then in, out and in-out of Quad 1-3,
// Cubic 4-6, Quart 7-9, Quint 10-12, Sine 13-15, Expo 16-18, Circ 19-21, Elastic 22-24,
// Back 25-27, Bounce 28-30. Other numbers give 0.0.
namespace AKEasing
{
constexpr int CurveCount = 31;

double getEaseValue(int curve, double t, double b, double c, double d);
inline bool isValidCurve(int curve)
{
    return curve >= 0 && curve < CurveCount;
}

double linearTween(double t, double b, double c, double d);
double easeInQuad(double t, double b, double c, double d);
double easeOutQuad(double t, double b, double c, double d);
double easeInOutQuad(double t, double b, double c, double d);
double easeInCubic(double t, double b, double c, double d);
double easeOutCubic(double t, double b, double c, double d);
double easeInOutCubic(double t, double b, double c, double d);
double easeInQuart(double t, double b, double c, double d);
double easeOutQuart(double t, double b, double c, double d);
double easeInOutQuart(double t, double b, double c, double d);
double easeInQuint(double t, double b, double c, double d);
double easeOutQuint(double t, double b, double c, double d);
double easeInOutQuint(double t, double b, double c, double d);
double easeInSine(double t, double b, double c, double d);
double easeOutSine(double t, double b, double c, double d);
double easeInOutSine(double t, double b, double c, double d);
double easeInExpo(double t, double b, double c, double d);
double easeOutExpo(double t, double b, double c, double d);
double easeInOutExpo(double t, double b, double c, double d);
double easeInCirc(double t, double b, double c, double d);
double easeOutCirc(double t, double b, double c, double d);
double easeInOutCirc(double t, double b, double c, double d);
// a: amplitude (0 or below |c| means c); p: period (-1 for in, 0 for out/in-out mean the default)
double easeInElastic(double t, double b, double c, double d, double a, double p);
double easeOutElastic(double t, double b, double c, double d, double a, double p);
double easeInOutElastic(double t, double b, double c, double d, double a, double p);
// s: overshoot, -1 for the standard 1.70158
double easeInBack(double t, double b, double c, double d, double s);
double easeOutBack(double t, double b, double c, double d, double s);
double easeInOutBack(double t, double b, double c, double d, double s);
double easeInBounce(double t, double b, double c, double d);
double easeOutBounce(double t, double b, double c, double d);
double easeInOutBounce(double t, double b, double c, double d);
} // namespace AKEasing
