// The particle system (for now: start-up and shutdown only).
#pragma once

class CParticles
{
  public:
    void Init(int capacity);
    void Shutdown();
    // Per-frame operations (for now: nothing moves or draws).
    void Update(int steps);
    void Render();
    void Reset();

    int capacity = 0;
};

extern CParticles Particles;
