// The particle system (for now: start-up and shutdown only).
#pragma once

class CParticles
{
  public:
    void Init(int capacity);
    void Shutdown();

    int capacity = 0;
};

extern CParticles Particles;
