// Calls of the drawing built-ins with computed arguments (gfx_calls.cpp). Built-ins take their
// arguments as variables, so the values go through temporaries here.
using VarargBuiltin = double (*)(jsfx::Program&, int, double* const*);

template <typename... Values>
double call_builtin(VarargBuiltin builtin, Values... values) {
    double arguments[] = {static_cast<double>(values)...};
    double* pointers[sizeof...(Values)];
    for (std::size_t i = 0; i < sizeof...(Values); ++i) pointers[i] = &arguments[i];
    return builtin(*this, static_cast<int>(sizeof...(Values)), pointers);
}

// gfx_measurestr into `width` / `height`.
void measure_string(double text, double& width, double& height);
double draw_string(double text);
double load_image(double image, double file);
