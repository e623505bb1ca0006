/*
 * Update, Render and Reset are defined with empty bodies that return at once.
 */
#include "effects/C_Particles.h"

void CParticles::Update(int) {}
void CParticles::Render() {}
void CParticles::Reset() {}
