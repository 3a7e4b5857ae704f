# The survey-while-importing benchmark drives the whole program over two
# pseudo-terminals (openpty, libutil).
target_link_libraries(bench_survey_import PRIVATE util)
