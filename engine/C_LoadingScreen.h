// The loading screen: a background picture and a progress bar redrawn at every step of a long load.
#pragma once

class C2DImage;

class CLoadingScreen
{
  public:
    void Begin(int background, int total);
    void Step();
    void End();

    int totalSteps = 0;
    int currentStep = 0;
    C2DImage* background = nullptr;
    C2DImage* bar = nullptr;
};
