// EffectList<T>: a pool of effects of one type. Elements never move once spawned; the active
// ones are updated in pool order and drawn back to front (decreasing depth, ties in pool order).
#pragma once

#include "Game/Effects/Effect.h"
#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"

template <typename T>
class EffectList : public Effect {
public:
    EffectList() {}
    EffectList(const EffectList&) = delete;
    EffectList& operator=(const EffectList&) = delete;

    // Appends n default elements; each takes its index in the pool as its depth.
    void Spawn(i32 n) {
        for (i32 i = 0; i < n; ++i) {
            T& e = m_elements.AddDefault();
            e.SetDepth(static_cast<f32>(m_elements.GetCount() - 1));
        }
    }

    void Clear() {
        m_drawList.Clear();
        m_elements.Clear();
    }

    void Update(f32 dt) override {
        for (T& e : m_elements)
            if (e.IsActive())
                e.Update(dt);
    }

    void PostUpdate() override {
        for (T& e : m_elements)
            if (e.IsActive())
                e.PostUpdate();
    }

    void Draw(Renderer* renderer) override {
        BuildDrawList();
        for (i32 i = 0; i < m_drawList.GetCount(); ++i)
            m_drawList[i]->Draw(renderer);
    }

    // The draw order of the active elements: decreasing depth, equal depths in pool order.
    void BuildDrawList() {
        m_drawList.RemoveAll();
        for (T& e : m_elements) {
            if (!e.IsActive())
                continue;
            i32 at = m_drawList.GetCount();
            for (i32 i = 0; i < m_drawList.GetCount(); ++i) {
                if (m_drawList[i]->GetDepth() < e.GetDepth()) {
                    at = i;
                    break;
                }
            }
            m_drawList.InsertAt(at, &e);
        }
    }

    // The first inactive element, or null when every element is busy.
    T* FindIdle() {
        for (T& e : m_elements)
            if (!e.IsActive())
                return &e;
        return nullptr;
    }

    i32 GetCount() const { return m_elements.GetCount(); }
    T& operator[](i32 i) { return m_elements[i]; }
    const T& operator[](i32 i) const { return m_elements[i]; }
    ArrayFixed<T>& GetElements() { return m_elements; }
    const Array<T*>& GetDrawList() const { return m_drawList; }

private:
    ArrayFixed<T> m_elements;
    Array<T*> m_drawList;
};
