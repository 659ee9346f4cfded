#pragma once

// The resource trees live in static libraries; these pull them into the program.
void initTonariaResources();
void initTonariaBundle();
