#pragma once
// Shared set-up for the input and widget tests: a full-canvas scene root and helpers to place
// boxes in canvas coordinates.
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/EventSystem.h"
#include "platform/Image.h"
#include "platform/Node.h"
#include "platform/Scene.h"

namespace lx::testing {

class UiScene : public ::testing::Test {
protected:
    void SetUp() override {
        Scene::Reset();
        EventSystem::Reset();
        Time::Reset();
        Scene::Root().StretchToParent();  // 1080x1920 canvas, origin bottom-left
    }
    void TearDown() override {
        Scene::Reset();
        EventSystem::Reset();
    }
public:
    // A child whose rect has its centre at `center` in the parent's rect (bottom-left origin).
    static Node* Box(Node* parent, const std::string& name, Vec2 center, Vec2 size, bool withImage = true) {
        Node* n = parent->CreateChild(name);
        n->anchorMin = n->anchorMax = {0, 0};
        n->pivot = {0.5f, 0.5f};
        n->anchoredPosition = center;
        n->sizeDelta = size;
        if (withImage) n->AddComponent<Image>();
        return n;
    }
    static Node* Root() { return &Scene::Root(); }
    static void Tap(Vec2 p) { EventSystem::PointerDown(p); EventSystem::PointerUp(p); }
    // Runs frames of 1/60 s for `seconds`.
    static void RunFor(float seconds) {
        int frames = int(seconds * 60.f + 0.5f);
        for (int i = 0; i < frames; ++i) {
            Time::Advance(1.f / 60.f);
            Scene::UpdateComponents();
            EventSystem::EndFrame();
        }
    }
};

}  // namespace lx::testing
