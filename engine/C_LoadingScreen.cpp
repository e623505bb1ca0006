// The loading screen (drawing to come): counts its steps.
#include "engine/C_LoadingScreen.h"

void CLoadingScreen::Begin(int, int total)
{
    totalSteps = total;
    currentStep = 0;
}

void CLoadingScreen::Step()
{
    if (totalSteps != 0 && currentStep < totalSteps)
        ++currentStep;
}

void CLoadingScreen::End()
{
    background = nullptr;
    bar = nullptr;
}
