// The two packed words that say how a map picture is drawn.
// draw type: bits 0-7 alpha (255 opaque), 16-19 source and 20-23 destination blend factor index,
// 24-26 blend equation index. flag: bit 0 flip x, bit 1 flip y, bits 8-15 a signed scale step.
#pragma once

namespace cmap {

class iImage {
public:
    static float GetScaleFromFlag(int flag);
    static void SetScaleToFlag(int& flag, float scale);
    static unsigned char ScaleToChar(float scale);
    static float ScaleToFloat(unsigned char step);

    static float GetAlphaFromDrawType(int drawType);
    static void SetAlphaToDrawType(int& drawType, float alpha);
    static unsigned char AlphaToUChar(float alpha);
    static float AlphaToFloat(unsigned char value);

    static void SetXYTurn(int& flag, bool flipX, bool flipY);

    static int GetEquationExtTypeNum();
    // Null for an index outside 0 .. GetEquationExtTypeNum() - 1.
    static const char* GetEquationExtTypeName(int index);
    static int GetEquationExt(int drawType);
    static unsigned int GetEquationExtToOpenGL(int drawType);
    static void SetEquationExt(int& drawType, int index);

    static int GetBlendFuncTypeNum();
    // Null for an index outside 0 .. GetBlendFuncTypeNum() - 1.
    static const char* GetSourBlendFuncTypeName(int index);
    static const char* GetDestBlendFuncTypeName(int index);
    static void GetBlendFunc(int drawType, int& src, int& dst);
    static void GetBlendFuncToOpenGL(int drawType, unsigned int& src, unsigned int& dst);
    static void SetBlendFunc(int& drawType, int src, int dst);
};

}  // namespace cmap
