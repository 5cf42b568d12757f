// Mark-up check, resolution and the tree walk.
#include "Tessmark.h"

HRESULT TaggedTextComponent::CheckMarkup(const char16_t*) { return S_FALSE; }

HRESULT TaggedTextComponent::ResolveMarkup(const char16_t*, TextSink*) { return S_FALSE; }
