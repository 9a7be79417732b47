/*
 * Defines four brand texts as string-literal macros. Each is wrapped in #ifndef, so a definition
 * given on the compiler command line replaces the default here. The texts use embedded "\n" for
 * line breaks and rely on adjacent literals joining into one string.
 */
#pragma once

// Texts supplied with the product's branding. A branded build overrides them with
// -DKESTRAVA_BRAND_...="..." on the compiler command line.

#ifndef KESTRAVA_BRAND_STORY
#define KESTRAVA_BRAND_STORY                                                                    \
    "The kestrel is a small falcon that hangs almost still in the wind, watching one patch "     \
    "of ground closely before it acts. A good till should work the same way: steady, patient "  \
    "and attentive to every small movement of stock and cash.\n\n"                              \
    "Kestrava takes its name from that bird and from the idea of keeping watch. It was built "  \
    "for shops that trade in more than one currency, where the owner needs to know at the end " \
    "of each day exactly what was sold, what is owed and what is left on the shelves."
#endif

#ifndef KESTRAVA_BRAND_CONTACT
// The contact text has three "\n" breaks, so it shows as four lines.
#define KESTRAVA_BRAND_CONTACT                                                                  \
    "The Kestrava team\n"                                                                        \
    "Website: ask the person who installed Kestrava for your supplier's website.\n"             \
    "E-mail and messaging number: provided by your supplier with each installation.\n"          \
    "Kestrava is the team's only product; it works fully offline on this device."
#endif

#ifndef KESTRAVA_BRAND_DISCLAIMER
// The quotes inside are escaped, so the macro stays a single string literal.
#define KESTRAVA_BRAND_DISCLAIMER                                                               \
    "Kestrava is provided \"as is\", without warranty of any kind, express or implied, "        \
    "including fitness for a particular purpose. The makers accept no liability for damage to " \
    "the device or its printers, or for the loss or corruption of stored records. Keep regular " \
    "copies of your data on another device."
#endif

#ifndef KESTRAVA_BRAND_CREDIT
// The shortest default, a single line with no breaks.
#define KESTRAVA_BRAND_CREDIT "Made with care by the Kestrava team"
#endif
