#pragma once
#include <functional>

#include "platform/Math.h"
#include "platform/Routine.h"

namespace lx {

class Node;
class Text;

// The reward animation shared by the calendar, the free-bulb screen, the hard-level and daily
// challenge screens: the balance is already credited; the counter is set back by the amount and
// one icon per 5 bulbs flies to it, adding 5 on arrival, so the shown value climbs to the
// balance. Each screen picks its own start point, scatter and sound.
struct BulbFlight {
    Node* parent = nullptr;        // the icons are created under it
    Node* iconTemplate = nullptr;  // an Image node whose sprite, colour and size the icons copy
    Text* counter = nullptr;       // the label the icons fly to
    Vec2 start;                    // world position of the first icon, before its offset
    int amount = 0;                // a multiple of 5
    // The offset of each icon from the previous one (they accumulate); none by default.
    std::function<Vec2()> scatter;
    std::function<void()> onSpawn;  // per icon (a sound), optional
    double interval = 0.05, flight = 1.0, settle = 1.5;

    // A random point inside the circle of `radius` (the flat view of a sphere's point).
    static Vec2 InsideCircle(float radius);
    // Runs the flight to its end; the caller starts it on the screen that owns the counter, so
    // hiding the screen ends it (the balance is already right).
    static Routine Run(BulbFlight spec);
};

}  // namespace lx
