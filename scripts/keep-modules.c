/* Preloaded by make asan: shared libraries stay loaded until the process ends. Qt
 * unloads its plugins (platform, input context, image formats) before LeakSanitizer
 * looks at memory at exit; what they allocated and still point to from their own data
 * would then read as leaked, from frames of a module no longer there to be named. */
int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
