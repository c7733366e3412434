// The plain objects behind the compiler interface: what each answers, to
// which interfaces, and how long it lives.
#include "dxc_api/dxc_objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tb::dxc {
namespace {

// Every interface id an object here may be asked for.
const Guid kAll[] = {kIidUnknown, kIidBlob, kIidBlobUtf8, kIidResult, kIidCompiler3, kClsidCompiler};

// Asks `object` for every id: those in `answers` hand back the object itself
// with a reference more, the rest nothing.
void expect_answers(IUnknown* object, std::vector<Guid> answers, const char* what) {
  for (const Guid& iid : kAll) {
    bool answered = false;
    for (const Guid& a : answers) answered = answered || a == iid;
    void* out = &out;
    if (!answered) {
      EXPECT_EQ(object->QueryInterface(iid, &out), kNoInterface) << what << " " << std::hex << iid.data1;
      EXPECT_EQ(out, nullptr) << what << " " << std::hex << iid.data1;
      continue;
    }
    ASSERT_EQ(object->QueryInterface(iid, &out), kOk) << what << " " << std::hex << iid.data1;
    EXPECT_EQ(out, static_cast<void*>(object)) << what << " " << std::hex << iid.data1;
    EXPECT_EQ(object->Release(), 1u) << what << ": the answer took one reference";
  }
  EXPECT_EQ(object->QueryInterface(kIidUnknown, nullptr), kFail) << what << ": nowhere to put the answer";
}

TEST(DxcObjectsTest, ABlobHoldsItsBytesAndCountsItsReferences) {
  IDxcBlob* blob = NewBlob({7, 8, 9});
  ASSERT_NE(blob, nullptr);
  ASSERT_EQ(blob->GetBufferSize(), 3u);
  const auto* bytes = static_cast<const uint8_t*>(blob->GetBufferPointer());
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), (std::vector<uint8_t>{7, 8, 9}));
  expect_answers(blob, {kIidUnknown, kIidBlob}, "blob");
  EXPECT_EQ(blob->AddRef(), 2u);
  EXPECT_EQ(blob->AddRef(), 3u);
  EXPECT_EQ(blob->Release(), 2u);
  EXPECT_EQ(blob->Release(), 1u);
  EXPECT_EQ(blob->Release(), 0u);
}

TEST(DxcObjectsTest, ATextBlobHoldsItsTextAndItsZero) {
  IDxcBlobUtf8* text = NewUtf8Blob("warn");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetStringLength(), 4u);
  EXPECT_STREQ(text->GetStringPointer(), "warn");
  ASSERT_EQ(text->GetBufferSize(), 5u);
  EXPECT_EQ(std::memcmp(text->GetBufferPointer(), "warn", 5), 0);
  expect_answers(text, {kIidUnknown, kIidBlob, kIidBlobUtf8}, "text");
  // Each half of the encoding may be asked for alone.
  int32_t known = 7;
  uint32_t code_page = 7;
  EXPECT_EQ(text->GetEncoding(&known, nullptr), kOk);
  EXPECT_EQ(known, 1);
  EXPECT_EQ(text->GetEncoding(nullptr, &code_page), kOk);
  EXPECT_EQ(code_page, kCodePageUtf8);
  EXPECT_EQ(text->GetEncoding(nullptr, nullptr), kOk);
  EXPECT_EQ(text->Release(), 0u);
}

// One result of each shape: what it reports and each output it hands back.
TEST(DxcObjectsTest, AResultOffersTheOutputsItHas) {
  const struct Case {
    const char* what;
    HRESULT status;
    std::vector<uint8_t> object;
    std::string errors;
    std::vector<OutputKind> by_index;  // indexes 0 to 2
  } cases[] = {
      {"object and errors", kOk, {1, 2}, "careful", {kOutObject, kOutErrors, kOutNone}},
      {"object alone", kOk, {3}, "", {kOutObject, kOutNone, kOutNone}},
      {"errors alone", kFail, {}, "broken", {kOutErrors, kOutNone, kOutNone}},
      {"nothing", kOutOfMemory, {}, "", {kOutNone, kOutNone, kOutNone}},
  };
  for (const Case& c : cases) {
    IDxcResult* result = NewResult(c.status, c.object, c.errors);
    ASSERT_NE(result, nullptr) << c.what;
    expect_answers(result, {kIidUnknown, kIidResult}, c.what);
    HRESULT status = 7;
    EXPECT_EQ(result->GetStatus(&status), kOk) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
    const bool has_object = !c.object.empty(), has_errors = !c.errors.empty();
    EXPECT_EQ(result->HasOutput(kOutObject), has_object) << c.what;
    EXPECT_EQ(result->HasOutput(kOutErrors), has_errors) << c.what;
    EXPECT_EQ(result->HasOutput(kOutNone), 0) << c.what;
    EXPECT_EQ(result->GetNumOutputs(), uint32_t(has_object + has_errors)) << c.what;
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(result->GetOutputByIndex(i), c.by_index[i]) << c.what << " " << i;
    EXPECT_EQ(result->GetOutputByIndex(0xFFFFFFFFu), kOutNone) << c.what;
    EXPECT_EQ(result->PrimaryOutput(), kOutObject) << c.what;

    // The older half: the object and the error text, or nothing.
    IDxcBlob* object = reinterpret_cast<IDxcBlob*>(&status);
    EXPECT_EQ(result->GetResult(&object), kOk) << c.what;
    ASSERT_EQ(object != nullptr, has_object) << c.what;
    if (object) {
      const auto* bytes = static_cast<const uint8_t*>(object->GetBufferPointer());
      EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + object->GetBufferSize()), c.object) << c.what;
      EXPECT_EQ(object->Release(), 0u) << c.what << ": a blob of the caller's own";
    }
    IDxcBlobEncoding* errors = reinterpret_cast<IDxcBlobEncoding*>(&status);
    EXPECT_EQ(result->GetErrorBuffer(&errors), kOk) << c.what;
    ASSERT_EQ(errors != nullptr, has_errors) << c.what;
    if (errors) {
      EXPECT_STREQ(static_cast<const char*>(errors->GetBufferPointer()), c.errors.c_str()) << c.what;
      EXPECT_EQ(errors->Release(), 0u) << c.what;
    }

    // The newer half, by kind and interface; the name is always cleared.
    for (OutputKind kind : {kOutNone, kOutObject, kOutErrors}) {
      for (const Guid& iid : {kIidBlob, kIidBlobUtf8}) {
        const bool there = (kind == kOutObject && has_object) || (kind == kOutErrors && has_errors);
        // The object is bytes, not text.
        const HRESULT expected = !there ? kFail : (kind == kOutObject && iid == kIidBlobUtf8) ? kNoInterface : kOk;
        void* out = &out;
        IDxcBlobUtf16* name = reinterpret_cast<IDxcBlobUtf16*>(&out);
        ASSERT_EQ(result->GetOutput(kind, iid, &out, &name), expected) << c.what << " kind " << kind;
        EXPECT_EQ(name, nullptr) << c.what << " kind " << kind;
        if (expected != kOk) {
          EXPECT_EQ(out, nullptr) << c.what << " kind " << kind;
          continue;
        }
        auto* blob = static_cast<IDxcBlob*>(out);
        const auto* bytes = static_cast<const uint8_t*>(blob->GetBufferPointer());
        if (kind == kOutObject) {
          EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + blob->GetBufferSize()), c.object) << c.what;
        } else {
          EXPECT_EQ(blob->GetBufferSize(), c.errors.size() + 1) << c.what;
          EXPECT_STREQ(reinterpret_cast<const char*>(bytes), c.errors.c_str()) << c.what;
        }
        EXPECT_EQ(blob->Release(), 0u) << c.what << " kind " << kind << ": the caller's is the only reference";
      }
    }
    // Without a place for the object the call fails, and still clears the name.
    IDxcBlobUtf16* name = reinterpret_cast<IDxcBlobUtf16*>(&status);
    EXPECT_EQ(result->GetOutput(kOutObject, kIidBlob, nullptr, &name), kFail) << c.what;
    EXPECT_EQ(name, nullptr) << c.what;
    // Nor does a call without a name to clear need one.
    void* out = &out;
    EXPECT_EQ(result->GetOutput(kOutObject, kIidBlob, &out, nullptr), has_object ? kOk : kFail) << c.what;
    if (out) static_cast<IUnknown*>(out)->Release();

    EXPECT_EQ(result->GetStatus(nullptr), kFail) << c.what;
    EXPECT_EQ(result->GetResult(nullptr), kFail) << c.what;
    EXPECT_EQ(result->GetErrorBuffer(nullptr), kFail) << c.what;
    EXPECT_EQ(result->Release(), 0u) << c.what;
  }
}

}  // namespace
}  // namespace tb::dxc
