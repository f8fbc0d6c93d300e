# The catalogue of the media-manager stand-in: objects loaded from a fixture
# file, the query language of the clients' clauses, and the verbs that read
# and change the catalogue.
set(MMSERVER_CATALOGUE_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(mmserver_catalogue STATIC
  ${MMSERVER_CATALOGUE_DIR}/Catalogue.cpp
  ${MMSERVER_CATALOGUE_DIR}/CatalogueAnswers.cpp
  ${MMSERVER_CATALOGUE_DIR}/CatalogueDeviceBlocks.cpp
  ${MMSERVER_CATALOGUE_DIR}/CatalogueFixture.cpp
  ${MMSERVER_CATALOGUE_DIR}/CatalogueQuery.cpp
  ${MMSERVER_CATALOGUE_DIR}/CatalogueSchema.cpp
  ${MMSERVER_CATALOGUE_DIR}/CatalogueService.cpp
  ${MMSERVER_CATALOGUE_DIR}/MatchEvaluator.cpp
  ${MMSERVER_CATALOGUE_DIR}/MatchExpression.cpp
  ${MMSERVER_CATALOGUE_DIR}/VerbsAttribute.cpp
  ${MMSERVER_CATALOGUE_DIR}/VerbsMount.cpp
  ${MMSERVER_CATALOGUE_DIR}/VerbsMove.cpp
  ${MMSERVER_CATALOGUE_DIR}/VerbsObjects.cpp
  ${MMSERVER_CATALOGUE_DIR}/VerbsShow.cpp
  ${MMSERVER_CATALOGUE_DIR}/VerbsStatistics.cpp
  ${MMSERVER_CATALOGUE_DIR}/VerbsStatus.cpp
  ${MMSERVER_CATALOGUE_DIR}/VerbsVolume.cpp
)
target_include_directories(mmserver_catalogue PUBLIC ${MMSERVER_CATALOGUE_DIR})
target_link_libraries(mmserver_catalogue PUBLIC mmserver_core)

file(GLOB MMSERVER_CATALOGUE_TESTS CONFIGURE_DEPENDS
  ${MMSERVER_CATALOGUE_DIR}/test/Catalogue*Test.cpp
  ${MMSERVER_CATALOGUE_DIR}/test/Match*Test.cpp)
zuld_add_test(mmserver_catalogue_tests
  SOURCES ${MMSERVER_CATALOGUE_TESTS} ${MMSERVER_CATALOGUE_DIR}/test/TestClient.cpp
  LIBS mmserver_catalogue test_support)
target_compile_definitions(mmserver_catalogue_tests PRIVATE
  MMSERVER_FIXTURES="${MMSERVER_CATALOGUE_DIR}/fixtures")
