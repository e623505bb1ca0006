#include "effects/C_Particles.h"

CParticles Particles;

void CParticles::Init(int count)
{
    capacity = count;
}

void CParticles::Shutdown()
{
    capacity = 0;
}
